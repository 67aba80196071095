// The file primitives on Windows: a folder is held open by a handle without
// FILE_SHARE_DELETE (so it cannot be renamed, removed or swapped for a link
// while it is held, nor can the folders above it that were walked to reach
// it), and each name is used by its long path below the held folder.
#include <cerrno>
#include <vector>
#include <cstring>
#include <cstdio>

#include "host/host_folder.h"
#include "host/temp_names.h"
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

std::string HostFolder::storedName(const std::string& name) const {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(childPath(held_->path, name).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return name;
  ::FindClose(search);
  return narrow(found.cFileName);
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

// A new file is made under a hidden temporary name beside its final one,
// flushed to the disk, and renamed with MoveFileExW (write-through), so a
// crash at any step leaves the old file (or none) and no partial one.
struct NewFile::Pending {
  HostFolder folder;      // held while the file is made
  std::wstring tempPath;  // empty once the file has its name
  Handle file;
};

NewFile::NewFile(const HostFolder& folder) : pending_(new Pending{folder, {}, {}}) {
  Pending& p = *pending_;
  for (int attempt = 0;; ++attempt) {
    p.tempPath = childPath(folder.held().path, freshTemporaryName());
    p.file.reset(::CreateFileW(p.tempPath.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (p.file) return;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt > 100) {
      p.tempPath.clear();
      throw winError(error);
    }
  }
}

NewFile::~NewFile() {
  pending_->file.reset();
  if (!pending_->tempPath.empty()) ::DeleteFileW(pending_->tempPath.c_str());
}

void NewFile::write(std::string_view bytes) {
  if (!pending_->file) throw winError(ERROR_INVALID_HANDLE);
  if (int err = writeAllTo(pending_->file.get(), bytes)) throw HostError(err);
}

void NewFile::sync() {
  Handle& file = pending_->file;
  if (!file) return;
  // The finished file is an ordinary one: hidden only while it is made.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
  if (!::FlushFileBuffers(file.get())) throw winError(::GetLastError());
  if (!::CloseHandle(file.release())) throw winError(::GetLastError());
}

void NewFile::replace(const std::string& name) {
  sync();
  const std::wstring target = childPath(pending_->folder.held().path, name);
  if (!::MoveFileExW(pending_->tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw winError(::GetLastError());
  pending_->tempPath.clear();
}

bool NewFile::addNew(const std::string& name) {
  sync();
  const std::wstring target = childPath(pending_->folder.held().path, name);
  if (::MoveFileExW(pending_->tempPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    pending_->tempPath.clear();
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  throw winError(error);
}

struct CheckedFile::Open {
  HostFolder folder;
  std::string name;
  Handle file;  // none when nothing had the name
};

namespace {

// Renames the open file `file` to `path` (in its folder), through the
// handle, so that it is this very file that moves.
void renameOpenFile(const Handle& file, const std::wstring& path) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, path.data(), path.size() * sizeof(wchar_t));
  if (!::SetFileInformationByHandle(file.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
    throw winError(::GetLastError());
}

}  // namespace

CheckedFile::CheckedFile(const HostFolder& folder, const std::string& name)
    : open_(std::make_unique<Open>(Open{folder, name, Handle()})) {
  if (name.empty()) return;
  const std::wstring path = childPath(folder.held().path, name);
  // Held without delete sharing until the replace, so that no other
  // program renames it away meanwhile; DELETE, so that it can go aside.
  open_->file.reset(::CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!open_->file) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    throw winError(error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(open_->file.get(), &info)) throw winError(::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) throw HostError(ELOOP);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw HostError(EISDIR);
}

CheckedFile::~CheckedFile() = default;

bool CheckedFile::exists() const { return open_->file.valid(); }

bool CheckedFile::holds(OutputKind kind) const { return !open_->file || holdsOutputKind(open_->file, kind); }

bool CheckedFile::replaceBy(NewFile& file) {
  if (!open_->file) return file.addNew(open_->name);
  // The checked file goes aside through its own handle (so it is that very
  // file), under a temporary name that the next start removes if this
  // program ends between the steps; the new file takes the name only while
  // it is free; the old one is deleted.
  static unsigned asideCount = 0;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "old%03u", ++asideCount % 1000);
  const std::wstring aside = childPath(open_->folder.held().path, std::string(kTempPrefix) +
                                                                       std::to_string(::GetCurrentProcessId()) + "-" +
                                                                       suffix);
  renameOpenFile(open_->file, aside);
  // (When another file took the name meanwhile, that file stays; the old
  // one goes all the same, as the user asked it replaced.)
  const bool published = file.addNew(open_->name);
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  ::SetFileInformationByHandle(open_->file.get(), FileDispositionInfo, &gone, sizeof gone);
  open_->file.reset();
  return published;
}

}  // namespace korvale

namespace korvale {

struct AppendFile::Open {
  std::wstring path;
  Handle file;
  bool created = false;    // this opening made the file
  LONGLONG start = -1;     // its size then, when it is a disk file
};

AppendFile::AppendFile(const std::string& hostPath) : open_(std::make_unique<Open>()) {
  open_->path = longPath(hostPath);
  open_->file.reset(::CreateFileW(open_->path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!open_->file) throw winError(::GetLastError());
  open_->created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  LARGE_INTEGER size{};
  if (::GetFileType(open_->file.get()) == FILE_TYPE_DISK && ::GetFileSizeEx(open_->file.get(), &size))
    open_->start = size.QuadPart;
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
  if (int err = writeAllTo(open_->file.get(), bytes)) {
    // Nothing half-written is left: cut back to where the job began (a file
    // this opening made goes).
    // (The appending handle may only append: a handle of its own on the
    // same file cuts it.)
    Handle cutting(::CreateFileW(open_->path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (open_->start >= 0 && cutting && sameFile(cutting, open_->file)) {
      FILE_END_OF_FILE_INFO end{};
      end.EndOfFile.QuadPart = open_->start;
      if (::SetFileInformationByHandle(cutting.get(), FileEndOfFileInfo, &end, sizeof end) && open_->created &&
          open_->start == 0) {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        ::SetFileInformationByHandle(cutting.get(), FileDispositionInfo, &gone, sizeof gone);
      }
    }
    open_->start = -1;
    throw HostError(err);
  }
}

void AppendFile::close() {
  if (open_->file && !::CloseHandle(open_->file.release())) throw winError(::GetLastError());
}

}  // namespace korvale
