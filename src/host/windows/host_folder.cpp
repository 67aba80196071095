// The file primitives on Windows: a folder is held open by a handle without
// FILE_SHARE_DELETE (so it cannot be renamed, removed or swapped for a link
// while it is held, nor can the folders above it that were walked to reach
// it), and each name is used by its long path below the held folder.
#include <cerrno>

#include "host/host_folder.h"
#include "host/windows/host_io.h"

namespace korvale {

const char kHostSeparator = '\\';
const char kNotAFileWords[] = "a device or pipe, not a file";

// No stream (":"), wildcard or quote characters, no control characters, not
// ending in a blank or dot (which the system would drop).
bool hostKeepsName(const std::string& name, bool pattern) {
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || ch == '<' || ch == '>' || ch == ':' || ch == '"' || ch == '|') return false;
    if (!pattern && (ch == '*' || ch == '?')) return false;
  }
  return name.empty() || (name.back() != ' ' && (name.back() != '.' || name == "." || name == ".."));
}

HostFolder HostFolder::open(const std::string& hostPath, const HostFolder* base) {
  auto held = std::make_shared<Held>();
  held->path = base ? childPath(base->held().path, hostPath) : longPath(hostPath);
  held->handle = openFolder(held->path, true);
  return HostFolder(std::move(held));
}

bool HostFolder::make(const std::string& hostPath) {
  try {
    return ::CreateDirectoryW(longPath(hostPath).c_str(), nullptr) != 0;
  } catch (const HostError&) {
    return false;
  }
}

bool HostFolder::removed() const { return false; }  // a held folder cannot be removed

HostFolder HostFolder::child(const std::string& name) const {
  auto held = std::make_shared<Held>();
  held->path = childPath(held_->path, name);
  held->handle = openFolder(held->path, false);
  held->parent = held_;
  return HostFolder(std::move(held));
}

std::vector<std::string> HostFolder::names() const {
  std::vector<std::string> names;
  for (const FolderEntry& entry : folderEntries(held_->path)) names.push_back(entry.name);
  return names;
}

EntryKind HostFolder::kind(const std::string& name) const {
  if (name.empty()) return EntryKind::None;
  switch (entryType(childPath(held_->path, name))) {
    case EntryType::None: return EntryKind::None;
    case EntryType::File: return EntryKind::File;
    case EntryType::Folder: return EntryKind::Folder;
    case EntryType::Link: return EntryKind::Link;
  }
  return EntryKind::Other;
}

std::string HostFolder::read(const std::string& name, std::size_t limit) const {
  return readRegularFile(openForReading(childPath(held_->path, name), false), limit);
}

void HostFolder::remove(const std::string& name) const {
  if (!::DeleteFileW(childPath(held_->path, name).c_str())) throw winError(::GetLastError());
}

void HostFolder::makeFolder(const std::string& name) const {
  if (!::CreateDirectoryW(childPath(held_->path, name).c_str(), nullptr)) throw winError(::GetLastError());
}

std::uint64_t HostFolder::freeBytes() const {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(childPath(held_->path, "").c_str(), &available, nullptr, nullptr))
    throw winError(::GetLastError());
  return available.QuadPart;
}

int HostFolder::removeStaleTemporaryFiles() const { return korvale::removeStaleTemporaryFiles(held_->path); }

struct NewFile::Pending {
  HostFolder folder;  // held while the file is made
  AtomicFile file;
};

NewFile::NewFile(const HostFolder& folder) : pending_(new Pending{folder, AtomicFile(folder.held().path)}) {}

NewFile::~NewFile() = default;

void NewFile::write(std::string_view bytes) { pending_->file.write(bytes); }
void NewFile::sync() { pending_->file.sync(); }
void NewFile::replace(const std::string& name) { pending_->file.replace(name); }
bool NewFile::addNew(const std::string& name) { return pending_->file.addNew(name); }

}  // namespace korvale

namespace korvale {

struct AppendFile::Open {
  std::wstring path;
  Handle file;
};

AppendFile::AppendFile(const std::string& hostPath) : open_(std::make_unique<Open>()) {
  open_->path = longPath(hostPath);
  open_->file.reset(::CreateFileW(open_->path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!open_->file) throw winError(::GetLastError());
}

AppendFile::~AppendFile() = default;

bool AppendFile::takesPrinterBytes() const {
  if (::GetFileType(open_->file.get()) != FILE_TYPE_DISK) return true;
  // The appending handle cannot read: one of its own, on the same file.
  Handle reading = openForReading(open_->path, true);
  if (!sameFile(reading, open_->file)) return false;
  return holdsOutputKind(reading, OutputKind::PrinterBytes);
}

void AppendFile::write(std::string_view bytes) {
  if (int err = writeAllTo(open_->file.get(), bytes)) throw HostError(err);
}

void AppendFile::close() {
  if (open_->file && !::CloseHandle(open_->file.release())) throw winError(::GetLastError());
}

}  // namespace korvale
