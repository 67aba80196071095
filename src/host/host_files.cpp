// Host file system behind the drive letters, on every host. A path is
// resolved by held folder: the working directory and each drive's folder
// are opened once and kept open for the whole run, each folder below them
// is opened inside the one before without following a link, and the file
// is then read, written, listed or removed in the last folder. So a folder
// that another program swaps for a link (the drive's own folder and the
// working directory included) cannot lead outside the drive: the walk fails
// on the link, or the file lands in the folder that was opened. A drive
// folder inside the working directory is opened the same way, never through
// a link. Names ignore case, as DOS names do. Every write replaces its file through NewFile;
// every host error becomes a Fault.
#include <cctype>
#include <cerrno>
#include <set>

#include "host/drive_path.h"
#include "host/host_folder.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace korvale {
namespace {

// The entry of `folder` named `name`, or one that differs only in case (DOS
// names ignore case); `name` itself when there is none.
std::string findEntry(const HostFolder& folder, const std::string& name) {
  if (folder.kind(name) != EntryKind::None) return folder.storedName(name);
  try {
    for (const std::string& entry : folder.names())
      if (equalIgnoringCase(entry, name)) return entry;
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

std::string upper(char letter) { return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))); }

// A drive text at the start of a path: its upper-case letter, or 0.
char driveLetter(const std::string& path) {
  if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return 0;
  return upper(path[0])[0];
}

}  // namespace

struct HostFiles::Resolved {
  HostFolder directory;       // the folder that holds the file, held open
  std::string hostDirectory;  // its host path, for messages and hostPath()
  std::string name;           // last part of the path as found (may be empty)
  std::string folder;         // the folder below its root as the program names it ("A:\DATA\"); empty for a root
};

struct HostFiles::OpenRoots {
  HostFolder workDir;
  std::map<char, HostFolder> drives;  // by upper-case letter
  std::set<std::string> writtenFolders;

  // `held`, opened by `open` at its first use (or again when its folder was
  // removed meanwhile).
  template <typename Open>
  static const HostFolder& kept(HostFolder& held, Open&& open) {
    if (!held || held.removed()) held = open();
    return held;
  }
};

HostFiles::HostFiles(std::string workDir, std::map<char, std::string> drives)
    : workDir_(std::move(workDir)), drives_(std::move(drives)), roots_(std::make_shared<OpenRoots>()) {
  try {
    roots_->workDir = HostFolder::open(workDir_);
  } catch (const HostError&) {
    // Opened at its first use, or that use fails.
  }
}

void HostFiles::driveChanged(char letter) { roots_->drives.erase(upper(letter)[0]); }

std::string HostFiles::driveDirectory(char letter) const {
  const char up = upper(letter)[0];
  auto it = drives_.find(up);
  if (it != drives_.end()) return it->second;
  return workDir_ + kHostSeparator + up;
}

HostFolder HostFiles::rootFolder(char letter) const {
  // The working directory and a drive folder given by --drive or
  // KORVALE_DRIVE_L are what the user set up: a link there is followed,
  // once, when it is first opened. A drive folder inside the working
  // directory is never a link, at its first opening or any later one.
  const HostFolder& workDir = OpenRoots::kept(roots_->workDir, [&] { return HostFolder::open(workDir_); });
  if (letter == 0) return workDir;
  auto given = drives_.find(letter);
  return OpenRoots::kept(roots_->drives[letter], [&] {
    // A drive of the working directory is its folder there, whatever path
    // the working directory has by now.
    return given != drives_.end() ? HostFolder::open(given->second) : workDir.child(std::string(1, letter));
  });
}

HostFiles::Resolved HostFiles::resolve(const std::string& path) const {
  const std::string& place = path;
  const char letter = driveLetter(path);
  if (letter > 'M') throw Fault(errc::kDeviceUnavailable, "drive " + std::string(1, letter) + ":");
  std::vector<std::string> parts = drivePathParts(letter ? path.substr(2) : path, place);
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!hostKeepsName(parts[i], i + 1 == parts.size())) throw Fault(errc::kBadFileName, place);

  Resolved r;
  r.hostDirectory = letter ? driveDirectory(letter) : workDir_;
  try {
    r.directory = rootFolder(letter);
  } catch (const HostError& e) {
    if (letter != 0) throw Fault(errc::kDiskNotReady, "drive " + std::string(1, letter) + ": (" + r.hostDirectory + ")");
    throw hostFault(e.error(), place);
  }
  if (letter != 0) r.folder = std::string(1, letter) + ":";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.empty()) continue;
    if (p == "." || p == "..") throw Fault(errc::kPathNotFound, place);
    const std::string found = findEntry(r.directory, p);
    try {
      r.directory = r.directory.child(found);
    } catch (const HostError&) {
      // Missing, a file, or a link (ELOOP, ENOTDIR): not a folder of the drive.
      throw Fault(errc::kPathNotFound, place);
    }
    r.hostDirectory += kHostSeparator + found;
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
    NewFile journal(rootFolder(0));
    journal.write(lines);
    journal.replace(kWrittenFolders);
  } catch (const HostError&) {
  }
}

std::string HostFiles::hostPath(const std::string& path) {
  Resolved r = resolve(path);
  return r.name.empty() ? r.hostDirectory : r.hostDirectory + kHostSeparator + r.name;
}

std::string HostFiles::read(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty() || !hostKeepsName(r.name, false)) throw Fault(errc::kFileNotFound, path);
  if (r.directory.kind(r.name) == EntryKind::Link) throw Fault(errc::kFileNotFound, path);
  try {
    return r.directory.read(r.name, kMaxFileBytes);
  } catch (const HostError& e) {
    // ELOOP: a link that appeared since the check above.
    throw e.error() == ELOOP ? Fault(errc::kFileNotFound, path) : hostFault(e.error(), path);
  } catch (const FileRefused& refused) {
    throw refusedFault(refused, path);
  }
}

void HostFiles::write(const std::string& path, std::string_view bytes) {
  Resolved r = resolve(path);
  if (r.name.empty() || !hostKeepsName(r.name, false)) throw Fault(errc::kBadFileName, path);
  const EntryKind kind = r.directory.kind(r.name);
  if (kind == EntryKind::Link || kind == EntryKind::Folder) throw Fault(errc::kPathAccess, path);
  // Noted before its temporary file exists, so a save killed at any point
  // leaves nothing that the next start does not look for.
  noteWrittenFolder(r.folder);
  try {
    r.directory.removeStaleTemporaryFiles();
    NewFile file(r.directory);
    beforeWrite(r.hostDirectory + kHostSeparator + r.name);
    file.write(bytes);
    // The new file replaces whatever stands at the name by then (a link put
    // there meanwhile included) and is never written through it.
    file.replace(r.name);
  } catch (const HostError& e) {
    throw hostFault(e.error(), path);
  }
}

void HostFiles::remove(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty() || !hostKeepsName(r.name, false) || r.directory.kind(r.name) == EntryKind::Folder)
    throw Fault(errc::kPathAccess, path);
  try {
    r.directory.remove(r.name);
  } catch (const HostError& e) {
    throw hostFault(e.error(), path);
  }
}

bool HostFiles::exists(const std::string& path) {
  try {
    Resolved r = resolve(path);
    return hostKeepsName(r.name, false) && r.directory.kind(r.name) != EntryKind::None;
  } catch (const Fault&) {
    return false;
  }
}

void HostFiles::makeFolder(const std::string& path) {
  Resolved r = resolve(path);
  if (r.name.empty()) return;
  if (!hostKeepsName(r.name, false)) throw Fault(errc::kBadFileName, path);
  try {
    r.directory.makeFolder(r.name);
  } catch (const HostError& e) {
    if (e.error() == EEXIST && r.directory.kind(r.name) == EntryKind::Folder) return;
    throw hostFault(e.error() == EEXIST ? ENOTDIR : e.error(), path);
  }
}

std::vector<DirEntry> HostFiles::list(const std::string& pattern) {
  Resolved r = resolve(pattern);
  std::vector<DirEntry> out;
  std::vector<std::string> names;
  try {
    names = r.directory.names();
  } catch (const HostError& e) {
    throw hostFault(e.error(), pattern);
  }
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;  // also our own temporary files
    if (!matchesPattern(r.name, name)) continue;
    out.push_back({name, r.directory.kind(name) == EntryKind::Folder});
  }
  return out;
}

std::uint64_t HostFiles::freeBytes(const std::string& path) {
  Resolved r = resolve(path);
  try {
    return r.directory.freeBytes();
  } catch (const HostError& e) {
    throw hostFault(e.error(), path);
  }
}

int HostFiles::removeWrittenFoldersTemporaryFiles() {
  // Each folder cleaned goes from the list until a save writes there again;
  // one that cannot be reached now stays on it.
  std::string journal;
  try {
    journal = read(kWrittenFolders);
  } catch (const Fault&) {
    return 0;
  }
  int removed = 0;
  std::set<std::string> unreached;
  std::size_t start = 0;
  while (start < journal.size()) {
    std::size_t end = journal.find('\n', start);
    if (end == std::string::npos) end = journal.size();
    const std::string folder = journal.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    try {
      removed += resolve(folder).directory.removeStaleTemporaryFiles();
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

int HostFiles::removeStaleTemporaryFiles() {
  int removed = 0;
  for (char letter : std::string("\0ABCDEFGHIJKLM", 14)) {
    try {
      removed += resolve(letter ? std::string(1, letter) + ":" : "").directory.removeStaleTemporaryFiles();
    } catch (const Fault&) {
      // A drive that is not there has nothing to clean.
    }
  }
  return removed + removeWrittenFoldersTemporaryFiles();
}

}  // namespace korvale
