// Host file system behind the drive letters. A path is resolved by
// descriptor: the working directory and each drive's directory are opened
// once and kept open for the whole run, each folder below them is opened
// relative to the one before without following a symlink, and the file is
// then read, written, listed or removed relative to the last folder. So a
// folder that another program swaps for a symlink (the drive's own folder
// and the working directory included) cannot lead outside the drive: the
// walk fails on the symlink, or the file lands in the folder that was
// opened. A drive folder inside the working directory is opened the same
// way, never through a symlink. Every write replaces its file through
// AtomicFile; every host error becomes a Fault.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <set>

#include "host/drive_path.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "host/posix/host_io.h"

namespace korvale {
namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// What an entry of an open folder is, without following a symlink.
enum class EntryType { None, File, Folder, Symlink, Other };

EntryType entryType(const Fd& folder, const std::string& name) {
  struct stat st{};
  if (name.empty() || ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::None;
  if (S_ISLNK(st.st_mode)) return EntryType::Symlink;
  if (S_ISDIR(st.st_mode)) return EntryType::Folder;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  return EntryType::Other;
}

// The entry of `folder` named `name`, or one that differs only in case (DOS
// names ignore case); `name` itself when there is none.
std::string findEntry(const Fd& folder, const std::string& name) {
  if (entryType(folder, name) != EntryType::None) return name;
  try {
    for (const std::string& entry : entryNames(folder))
      if (equalNoCase(entry, name)) return entry;
  } catch (const HostError&) {
    // A folder that may be passed through but not listed: exact names only.
  }
  return name;
}

Fault refusedFault(const FileRefused& refused, const std::string& place) {
  return Fault(errc::kPathAccess, place, place + " is " + refused.explanation());
}

// The folders below the roots that saves have written to, one program name a
// line ("A:\DATA\"), kept in the working directory: a save killed half-way
// may leave its temporary file in one of them, and the next start cleans
// them all. Hidden, so no listing shows it.
constexpr char kWrittenFolders[] = ".korvale.folders";

// A directory that was removed while we held it: nothing can be made in it.
bool removedDirectory(const Fd& directory) {
  struct stat st{};
  return ::fstat(directory.get(), &st) == 0 && st.st_nlink == 0;
}

}  // namespace

struct HostFiles::Resolved {
  Fd directory;               // the folder that holds the file, opened by descriptor
  std::string hostDirectory;  // its host path, for messages and hostPath()
  std::string name;           // last part of the path as found (may be empty)
  std::string folder;         // the folder below its root as the program names it ("A:\DATA\"); empty for a root
};

struct HostFiles::OpenRoots {
  Fd workDir;
  std::map<char, Fd> drives;  // by upper-case letter
  std::set<std::string> writtenFolders;

  // `held`, opened by `open` at its first use (or again when its directory
  // was removed meanwhile).
  template <typename Open>
  static const Fd& kept(Fd& held, Open&& open) {
    if (!held || removedDirectory(held)) held = open();
    return held;
  }
};

HostFiles::HostFiles(std::string workDir, std::map<char, std::string> drives)
    : workDir_(std::move(workDir)), drives_(std::move(drives)), roots_(std::make_shared<OpenRoots>()) {
  try {
    roots_->workDir = openDirectory(workDir_);
  } catch (const HostError&) {
    // Opened at its first use, or that use fails.
  }
}

void HostFiles::driveChanged(char letter) {
  roots_->drives.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

std::string HostFiles::driveDirectory(char letter) const {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = drives_.find(up);
  if (it != drives_.end()) return it->second;
  return workDir_ + "/" + std::string(1, up);
}

HostFiles::Resolved HostFiles::resolve(const std::string& path) const {
  std::string root = workDir_;
  std::string rest = path;
  const std::string& place = path;
  char letter = 0;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter > 'M') throw Fault(errc::kDeviceUnavailable, "drive " + std::string(1, letter) + ":");
    root = driveDirectory(letter);
    rest = path.substr(2);
  }
  std::vector<std::string> parts = drivePathParts(rest, place);

  Resolved r;
  try {
    // The working directory and a drive folder given by --drive or
    // KORVALE_DRIVE_L are what the user set up: a symlink there is followed,
    // once, when it is first opened. A drive folder inside the working
    // directory is never a symlink, at its first opening or any later one.
    const Fd& workDir = OpenRoots::kept(roots_->workDir, [&] { return openDirectory(workDir_); });
    if (letter == 0) {
      r.directory = duplicate(workDir);
    } else {
      auto given = drives_.find(letter);
      r.directory = duplicate(OpenRoots::kept(roots_->drives[letter], [&] {
        // A drive of the working directory is its folder there, whatever
        // path the working directory has by now.
        return given != drives_.end() ? openDirectory(given->second)
                                      : openFolder(workDir, std::string(1, letter));
      }));
    }
  } catch (const HostError& e) {
    if (letter != 0) throw Fault(errc::kDiskNotReady, "drive " + std::string(1, letter) + ": (" + root + ")");
    throw hostFault(e.error(), place);
  }
  r.hostDirectory = root;
  if (letter != 0) r.folder = std::string(1, letter) + ":";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.empty()) continue;
    if (p == "." || p == "..") throw Fault(errc::kPathNotFound, place);
    std::string found = findEntry(r.directory, p);
    try {
      r.directory = openFolder(r.directory, found);
    } catch (const HostError&) {
      // Missing, a file, or a symlink (ELOOP, ENOTDIR): not a folder of the drive.
      throw Fault(errc::kPathNotFound, place);
    }
    r.hostDirectory += "/" + found;
    r.folder += found + "\\";
  }
  if (!r.folder.empty() && r.folder.back() != '\\') r.folder.clear();  // the drive itself: a root
  const std::string& name = parts.back();
  if (name == "." || name == "..") throw Fault(errc::kPathNotFound, place);
  r.name = name.empty() ? name : findEntry(r.directory, name);
  return r;
}

void HostFiles::noteWrittenFolder(const std::string& folder) {
  if (folder.empty() || !roots_->writtenFolders.insert(folder).second) return;
  // Best effort: a working directory that takes no file only makes the next
  // start's clean-up less thorough, never a save fail.
  try {
    std::string lines;
    for (const std::string& f : roots_->writtenFolders) lines += f + "\n";
    AtomicFile journal(duplicate(OpenRoots::kept(roots_->workDir, [&] { return openDirectory(workDir_); })));
    journal.write(lines);
    journal.replace(kWrittenFolders);
  } catch (const HostError&) {
  }
}

std::string HostFiles::hostPath(const std::string& path) {
  Resolved r = resolve(path);
  return r.name.empty() ? r.hostDirectory : r.hostDirectory + "/" + r.name;
}

std::string HostFiles::read(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty()) throw Fault(errc::kFileNotFound, path);
  if (entryType(r.directory, r.name) == EntryType::Symlink) throw Fault(errc::kFileNotFound, path);
  try {
    Fd file = openForReading(r.directory.get(), r.name, false);
    return readRegularFile(file, kMaxFileBytes);
  } catch (const HostError& e) {
    // ELOOP: a symlink that appeared since the check above.
    throw e.error() == ELOOP ? Fault(errc::kFileNotFound, path) : hostFault(e.error(), path);
  } catch (const FileRefused& refused) {
    throw refusedFault(refused, path);
  }
}

void HostFiles::write(const std::string& path, std::string_view bytes) {
  Resolved r = resolve(path);
  if (r.name.empty()) throw Fault(errc::kBadFileName, path);
  EntryType type = entryType(r.directory, r.name);
  if (type == EntryType::Symlink || type == EntryType::Folder) throw Fault(errc::kPathAccess, path);
  // Noted before its temporary file exists, so a save killed at any point
  // leaves nothing that the next start does not look for.
  noteWrittenFolder(r.folder);
  try {
    korvale::removeStaleTemporaryFiles(r.directory);
    AtomicFile file(std::move(r.directory));
    beforeWrite(r.hostDirectory + "/" + r.name);
    file.write(bytes);
    // renameat replaces whatever stands at the name by then (a symlink put
    // there meanwhile included) and never writes through it.
    file.replace(r.name);
  } catch (const HostError& e) {
    throw hostFault(e.error(), path);
  }
}

void HostFiles::remove(const std::string& path) {
  Resolved r = resolve(path);
  EntryType type = entryType(r.directory, r.name);
  if (r.name.empty() || type == EntryType::Folder) throw Fault(errc::kPathAccess, path);
  if (::unlinkat(r.directory.get(), r.name.c_str(), 0) != 0) throw hostFault(errno, path);
}

bool HostFiles::exists(const std::string& path) {
  try {
    Resolved r = resolve(path);
    return entryType(r.directory, r.name) != EntryType::None;
  } catch (const Fault&) {
    return false;
  }
}

void HostFiles::makeFolder(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty()) return;
  if (::mkdirat(r.directory.get(), r.name.c_str(), 0755) == 0) return;
  if (errno == EEXIST && entryType(r.directory, r.name) == EntryType::Folder) return;
  throw hostFault(errno == EEXIST ? ENOTDIR : errno, path);
}

std::vector<DirEntry> HostFiles::list(const std::string& pattern) {
  Resolved r = resolve(pattern);
  std::vector<DirEntry> out;
  std::vector<std::string> names;
  try {
    names = entryNames(r.directory);
  } catch (const HostError& e) {
    throw hostFault(e.error(), pattern);
  }
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;  // also our own temporary files
    if (!matchesPattern(r.name, name)) continue;
    out.push_back({name, entryType(r.directory, name) == EntryType::Folder});
  }
  return out;
}

std::uint64_t HostFiles::freeBytes(const std::string& path) {
  Resolved r = resolve(path);
  struct statvfs vfs{};
  if (::fstatvfs(r.directory.get(), &vfs) != 0) throw hostFault(errno, path);
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

int HostFiles::removeStaleTemporaryFiles() {
  int removed = 0;
  for (char letter : std::string("\0ABCDEFGHIJKLM", 14)) {
    try {
      removed += korvale::removeStaleTemporaryFiles(resolve(letter ? std::string(1, letter) + ":" : "").directory);
    } catch (const Fault&) {
      // A drive that is not there has nothing to clean.
    }
  }
  // The folders below them that were written to. Each one cleaned goes from
  // the list until a save writes there again; one that cannot be reached
  // now stays on it.
  std::string journal;
  try {
    journal = read(kWrittenFolders);
  } catch (const Fault&) {
    return removed;
  }
  std::set<std::string> unreached;
  std::size_t start = 0;
  while (start < journal.size()) {
    std::size_t end = journal.find('\n', start);
    if (end == std::string::npos) end = journal.size();
    const std::string folder = journal.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    try {
      removed += korvale::removeStaleTemporaryFiles(resolve(folder).directory);
    } catch (const Fault&) {
      unreached.insert(folder);
    }
  }
  roots_->writtenFolders.clear();
  try {
    if (unreached.empty()) {
      remove(kWrittenFolders);
    } else {
      for (const std::string& f : unreached) noteWrittenFolder(f);
    }
  } catch (const Fault&) {
  }
  return removed;
}

}  // namespace korvale
