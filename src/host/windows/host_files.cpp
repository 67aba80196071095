// Host file system behind the drive letters, on Windows. The working
// directory and each drive's folder are opened once and held for the run,
// without FILE_SHARE_DELETE, so none of them can be renamed, removed or
// swapped for a link while the program works in it. A path below one is
// walked a folder at a time, each folder opened (and so pinned) without
// following a link: a symbolic link or junction inside a drive is refused,
// as a symlink is on the other host. Names ignore case as NTFS does; every
// write replaces its file through AtomicFile; every host error becomes a Fault.
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>

#include "host/drive_path.h"
#include "host/windows/host_io.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace korvale {
namespace {

// A folder of the working directory or a drive, held open for the run.
struct HeldFolder {
  std::wstring path;  // the long form
  Handle handle;
};

HeldFolder holdFolder(const std::string& hostPath, bool followLink) {
  HeldFolder folder;
  folder.path = longPath(hostPath);
  // The working folder and a drive folder given by --drive or
  // KORVALE_DRIVE_L are what the user set up: a link there is followed,
  // once, here. A drive folder inside the working folder is never a link.
  folder.handle = openFolder(folder.path, followLink);
  return folder;
}

// A name Windows can hold as it is: no stream (":"), wildcard or quote
// characters, no control characters, not ending in a blank or dot (which
// the system would drop).
bool usableName(const std::string& name, bool pattern) {
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || ch == '<' || ch == '>' || ch == ':' || ch == '"' || ch == '|') return false;
    if (!pattern && (ch == '*' || ch == '?')) return false;
  }
  return name.empty() || (name.back() != ' ' && (name.back() != '.' || name == "." || name == ".."));
}

Fault refusedFault(const FileRefused& refused, const std::string& place) {
  return Fault(errc::kPathAccess, place, place + " is " + refused.explanation());
}

Fault winFault(const WinError& e, const std::string& place) { return hostFault(e.errnoValue(), place); }

}  // namespace

struct HostFiles::Resolved {
  std::wstring folder;          // long path of the folder that holds the file
  std::vector<Handle> pinned;   // the folders walked, held while the path is used
  std::string hostDirectory;    // its host path, for messages and hostPath()
  std::string name;             // last part of the path (may be empty)
  std::wstring path() const { return name.empty() ? folder : childPath(folder, name); }
};

struct HostFiles::OpenRoots {
  std::optional<HeldFolder> workDir;
  std::map<char, HeldFolder> drives;  // by upper-case letter

  // The folder of `hostPath`, opened at its first use.
  static const HeldFolder& kept(std::optional<HeldFolder>& held, const std::string& hostPath) {
    if (!held) held = holdFolder(hostPath, true);
    return *held;
  }
};

HostFiles::HostFiles(std::string workDir, std::map<char, std::string> drives)
    : workDir_(std::move(workDir)), drives_(std::move(drives)), roots_(std::make_shared<OpenRoots>()) {
  try {
    OpenRoots::kept(roots_->workDir, workDir_);
  } catch (const WinError&) {
    // Opened at its first use, or that use fails.
  }
}

void HostFiles::driveChanged(char letter) {
  roots_->drives.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

void HostFiles::noteWrittenFolder(const std::string&) {}

std::string HostFiles::driveDirectory(char letter) const {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = drives_.find(up);
  if (it != drives_.end()) return it->second;
  return workDir_ + "\\" + std::string(1, up);
}

HostFiles::Resolved HostFiles::resolve(const std::string& path) const {
  std::string root = workDir_;
  std::string rest = path;
  const std::string& place = path;
  bool drive = false;
  char letter = 0;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter > 'M') throw Fault(errc::kDeviceUnavailable, "drive " + std::string(1, letter) + ":");
    root = driveDirectory(letter);
    rest = path.substr(2);
    drive = true;
  }
  std::vector<std::string> parts = drivePathParts(rest, place);
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!usableName(parts[i], i + 1 == parts.size())) throw Fault(errc::kBadFileName, place);

  Resolved r;
  try {
    if (drive) {
      auto held = roots_->drives.find(letter);
      if (held == roots_->drives.end()) held = roots_->drives.emplace(letter, holdFolder(root, drives_.count(letter) != 0)).first;
      r.folder = held->second.path;
    } else {
      r.folder = OpenRoots::kept(roots_->workDir, root).path;
    }
  } catch (const WinError& e) {
    if (drive) throw Fault(errc::kDiskNotReady, "drive " + std::string(1, letter) + ": (" + root + ")");
    throw winFault(e, place);
  }
  r.hostDirectory = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.empty()) continue;
    if (p == "." || p == "..") throw Fault(errc::kPathNotFound, place);
    const std::wstring next = childPath(r.folder, p);
    try {
      r.pinned.push_back(openFolder(next, false));
    } catch (const WinError&) {
      // Missing, a file, or a link: not a folder of the drive.
      throw Fault(errc::kPathNotFound, place);
    }
    r.folder = next;
    r.hostDirectory += "\\" + p;
  }
  r.name = parts.back();
  if (r.name == "." || r.name == "..") throw Fault(errc::kPathNotFound, place);
  return r;
}

std::string HostFiles::hostPath(const std::string& path) {
  Resolved r = resolve(path);
  return r.name.empty() ? r.hostDirectory : r.hostDirectory + "\\" + r.name;
}

std::string HostFiles::read(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty() || r.name.find_first_of("*?") != std::string::npos) throw Fault(errc::kFileNotFound, path);
  try {
    Handle file = openForReading(r.path(), false);
    return readRegularFile(file, kMaxFileBytes);
  } catch (const WinError& e) {
    // A link counts as no file, as a symlink does on the other host.
    throw e.code() == ERROR_CANT_RESOLVE_FILENAME ? Fault(errc::kFileNotFound, path) : winFault(e, path);
  } catch (const FileRefused& refused) {
    throw refusedFault(refused, path);
  }
}

void HostFiles::write(const std::string& path, std::string_view bytes) {
  Resolved r = resolve(path);
  if (r.name.empty() || r.name.find_first_of("*?") != std::string::npos) throw Fault(errc::kBadFileName, path);
  EntryType type = entryType(r.path());
  if (type == EntryType::Link || type == EntryType::Folder) throw Fault(errc::kPathAccess, path);
  try {
    korvale::removeStaleTemporaryFiles(r.folder);
    AtomicFile file(r.folder);
    beforeWrite(r.hostDirectory + "\\" + r.name);
    file.write(bytes);
    // MoveFileExW replaces whatever stands at the name by then (a link put
    // there meanwhile included) and never writes through it.
    file.replace(r.name);
  } catch (const WinError& e) {
    throw winFault(e, path);
  }
}

void HostFiles::remove(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty() || r.name.find_first_of("*?") != std::string::npos) throw Fault(errc::kPathAccess, path);
  EntryType type = entryType(r.path());
  if (type == EntryType::Folder) throw Fault(errc::kPathAccess, path);
  if (!::DeleteFileW(r.path().c_str())) throw hostFault(errnoForWinError(::GetLastError()), path);
}

bool HostFiles::exists(const std::string& path) {
  try {
    Resolved r = resolve(path);
    if (r.name.find_first_of("*?") != std::string::npos) return false;
    return entryType(r.path()) != EntryType::None;
  } catch (const Fault&) {
    return false;
  }
}

void HostFiles::makeFolder(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty()) return;
  if (r.name.find_first_of("*?") != std::string::npos) throw Fault(errc::kBadFileName, path);
  if (::CreateDirectoryW(r.path().c_str(), nullptr)) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS && entryType(r.path()) == EntryType::Folder) return;
  throw hostFault(error == ERROR_ALREADY_EXISTS ? ENOTDIR : errnoForWinError(error), path);
}

std::vector<DirEntry> HostFiles::list(const std::string& pattern) {
  Resolved r = resolve(pattern);
  std::vector<DirEntry> out;
  std::vector<FolderEntry> entries;
  try {
    entries = folderEntries(r.folder);
  } catch (const WinError& e) {
    throw winFault(e, pattern);
  }
  for (const FolderEntry& entry : entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;  // also our own temporary files
    if (!matchesPattern(r.name, entry.name)) continue;
    out.push_back({entry.name, entry.isFolder && !entry.isLink});
  }
  return out;
}

std::uint64_t HostFiles::freeBytes(const std::string& path) {
  Resolved r = resolve(path);
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(childPath(r.folder, "").c_str(), &available, nullptr, nullptr))
    throw hostFault(errnoForWinError(::GetLastError()), path);
  return available.QuadPart;
}

int HostFiles::removeStaleTemporaryFiles() {
  int removed = 0;
  for (char letter : std::string("\0ABCDEFGHIJKLM", 14)) {
    try {
      removed += korvale::removeStaleTemporaryFiles(resolve(letter ? std::string(1, letter) + ":" : "").folder);
    } catch (const Fault&) {
      // A drive that is not there has nothing to clean.
    }
  }
  return removed;
}

}  // namespace korvale
