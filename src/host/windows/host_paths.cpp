// The primitives on host paths the user names, on Windows: a path is
// opened with its links followed (CreateFileW), and a file is told by its
// volume and index.
#include <cerrno>

#include "host/host_folder.h"
#include "host/windows/host_io.h"

namespace korvale {
namespace {

// What stands at a path, opened for its attributes only, links followed.
Handle openExisting(const std::string& hostPath) {
  return Handle(::CreateFileW(longPath(hostPath).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

SplitHostPath splitHostPath(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of("\\/");
  if (slash == std::string::npos) {
    // "C:NAME" is NAME in drive C's current folder.
    if (hostPath.size() >= 2 && hostPath[1] == ':') return {hostPath.substr(0, 2), hostPath.substr(2)};
    return {".", hostPath};
  }
  std::string dir = hostPath.substr(0, slash);
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += '\\';
  return {dir, hostPath.substr(slash + 1)};
}

std::string readHostPath(const std::string& hostPath, std::size_t limit) {
  return readRegularFile(openForReading(longPath(hostPath), true), limit);
}

EntryKind kindAt(const std::string& hostPath) {
  try {
    const std::wstring path = longPath(hostPath);
    Handle existing = openExisting(hostPath);
    if (!existing) return entryType(path) == EntryType::Folder ? EntryKind::Folder : EntryKind::None;
    if (::GetFileType(existing.get()) != FILE_TYPE_DISK) return EntryKind::Other;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(existing.get(), &info)) return EntryKind::None;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
  } catch (const HostError&) {
    return EntryKind::None;
  }
}

bool sameFileAt(const std::string& a, const std::string& b) {
  try {
    const Handle x = openExisting(a), y = openExisting(b);
    return x && y && sameFile(x, y);
  } catch (const HostError&) {
    return false;
  }
}

bool holdsOutputKindAt(const std::string& hostPath, OutputKind kind) {
  return holdsOutputKind(openForReading(longPath(hostPath), true), kind);
}

std::string linkTargetAt(const std::string& hostPath) {
  const Handle existing = openExisting(hostPath);
  if (!existing || ::GetFileType(existing.get()) != FILE_TYPE_DISK) return hostPath;
  DWORD n = ::GetFinalPathNameByHandleW(existing.get(), nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring final(n, L'\0');
  n = ::GetFinalPathNameByHandleW(existing.get(), final.data(), n, FILE_NAME_NORMALIZED);
  final.resize(n);
  return n > 0 ? narrow(final) : hostPath;
}

bool namesOpenStream(const std::string&) { return false; }

struct DirectOutput::Open {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  Handle opened;
};

DirectOutput::DirectOutput() : open_(std::make_unique<Open>()) {}

DirectOutput::DirectOutput(const std::string& hostPath, bool truncate) : open_(std::make_unique<Open>()) {
  open_->opened.reset(::CreateFileW(longPath(hostPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, truncate ? TRUNCATE_EXISTING : OPEN_EXISTING, 0, nullptr));
  if (!open_->opened) throw winError(::GetLastError());
  open_->handle = open_->opened.get();
}

DirectOutput::~DirectOutput() = default;

void DirectOutput::write(std::string_view bytes) {
  if (int err = writeAllTo(open_->handle, bytes)) throw HostError(err);
}

void DirectOutput::close() {
  if (open_->opened && !::CloseHandle(open_->opened.release())) throw winError(::GetLastError());
}

}  // namespace korvale
