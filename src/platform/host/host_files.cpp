// Host file system behind the drive letters. Every write replaces its file
// through AtomicFile; every host error becomes a Fault.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/fault.h"
#include "platform/files.h"
#include "platform/host/host_io.h"

namespace korvale {
namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Follows symlinks, so a link to a folder counts as a folder; callers that must refuse links also
// ask isSymlink, which looks at the link itself.
bool isDirectory(const std::string& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` named `name`, or one that differs only in case.
std::string findEntry(const std::string& dir, const std::string& name) {
  struct stat st{};
  // An exact match wins over one in another case, which matters on hosts where "a.dta" and "A.DTA"
  // can both exist.
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  // Without a match the name comes back as given, so a new file is created with the case the
  // caller used.
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (equalNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool isSymlink(const std::string& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool matchesPattern(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' ||
         std::toupper(static_cast<unsigned char>(pattern[p])) == std::toupper(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Tries the star as empty first and notes where to resume. With "N*7" on "N17", the 7 fails
      // against 1, so the star grows by one character and the 7 then fits.
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may match nothing, but any other pattern character left over means the name was
  // too short.
  return p == pattern.size();
}

HostFiles::HostFiles(std::string workDir, std::map<char, std::string> drives)
    : workDir_(std::move(workDir)), drives_(std::move(drives)) {}

std::string HostFiles::driveDirectory(char letter) const {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = drives_.find(up);
  if (it != drives_.end()) return it->second;
  // The fallback folder uses the upper-case letter, so "a:" and "A:" lead to the same place.
  return workDir_ + "/" + std::string(1, up);
}

// Turns a program path into a host folder and a last name, which may be empty or not exist yet.
// The other methods start here, so the checks that keep paths inside their root belong in this one
// place.
HostFiles::Resolved HostFiles::resolve(const std::string& path) const {
  std::string root = workDir_;
  std::string rest = path;
  std::string place = path;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter > 'M') throw Fault(errc::kDeviceUnavailable, "drive " + std::string(1, letter) + ":");
    root = driveDirectory(letter);
    rest = path.substr(2);
    // Checked before the path is parsed, so a missing drive folder reads as a drive that is not
    // ready, whatever follows the colon.
    if (!isDirectory(root)) throw Fault(errc::kDiskNotReady, "drive " + std::string(1, letter) + ": (" + root + ")");
  }
  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '\\') {
      parts.push_back(part);
      part.clear();
    } else if (c == '/' || c == '\0') {
      // A slash would add a folder level that the checks below never see, and a zero byte would
      // cut the path short in the C calls.
      throw Fault(errc::kBadFileName, place);
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  std::string dir = root;
  // Walks all parts but the last. "\DATA\X.DTA" splits into "", "DATA" and "X.DTA"; the empty part
  // is skipped, so a leading backslash simply means the root.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.empty()) continue;
    if (p == "." || p == "..") throw Fault(errc::kPathNotFound, place);
    std::string next = dir + "/" + findEntry(dir, p);
    // Each folder is checked before the walk enters it, since a symlink could lead out of the
    // root.
    if (isSymlink(next) || !isDirectory(next)) throw Fault(errc::kPathNotFound, place);
    dir = next;
  }
  const std::string& name = parts.back();
  if (name == "." || name == "..") throw Fault(errc::kPathNotFound, place);
  // An empty name, as from "A:" or "DATA\", stays empty and stands for the folder itself; each
  // caller decides whether that is allowed.
  return {dir, name.empty() ? name : findEntry(dir, name)};
}

std::string HostFiles::hostPath(const std::string& path) {
  Resolved r = resolve(path);
  return r.name.empty() ? r.directory : r.directory + "/" + r.name;
}

std::string HostFiles::read(const std::string& path) {
  Resolved r = resolve(path);
  std::string full = r.directory + "/" + r.name;
  // Checked ahead of the open so that a symlink reads as file not found; the ELOOP from O_NOFOLLOW
  // would map to path not found. That flag still covers a link put there after this check.
  if (r.name.empty() || isSymlink(full)) throw Fault(errc::kFileNotFound, path);
  Fd file(::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) throw hostFault(errno, path);
  struct stat st{};
  if (::fstat(file.get(), &st) == 0 && S_ISDIR(st.st_mode)) throw Fault(errc::kPathAccess, path);
  std::string data;
  if (int err = readAll(file.get(), data)) throw hostFault(err, path);
  return data;
}

void HostFiles::write(const std::string& path, std::string_view bytes) {
  Resolved r = resolve(path);
  if (r.name.empty()) throw Fault(errc::kBadFileName, path);
  std::string full = r.directory + "/" + r.name;
  // A rename would replace the link itself and not the file it points to, so links are refused
  // along with folders.
  if (isSymlink(full) || isDirectory(full)) throw Fault(errc::kPathAccess, path);
  try {
    AtomicFile file(openDirectory(r.directory));
    // Runs before any byte is written or the old file is replaced, so an exception from the hook
    // leaves the old file as it was. Only a HostError is converted below; others pass through
    // unchanged.
    beforeWrite(full);
    file.write(bytes);
    file.replace(r.name);
  } catch (const HostError& e) {
    throw hostFault(e.error(), path);
  }
}

void HostFiles::remove(const std::string& path) {
  Resolved r = resolve(path);
  std::string full = r.directory + "/" + r.name;
  // A link to a folder is refused as well, while for a link to a file unlink removes just the
  // link.
  if (r.name.empty() || isDirectory(full)) throw Fault(errc::kPathAccess, path);
  if (::unlink(full.c_str()) != 0) throw hostFault(errno, path);
}

bool HostFiles::exists(const std::string& path) {
  try {
    Resolved r = resolve(path);
    struct stat st{};
    // lstat also counts a dangling symlink as existing. A path that cannot be resolved, such as
    // one on a missing drive, gives false instead of a Fault.
    return !r.name.empty() && ::lstat((r.directory + "/" + r.name).c_str(), &st) == 0;
  } catch (const Fault&) {
    return false;
  }
}

std::vector<DirEntry> HostFiles::list(const std::string& pattern) {
  Resolved r = resolve(pattern);
  std::vector<DirEntry> out;
  DIR* d = ::opendir(r.directory.c_str());
  if (!d) throw hostFault(errno, pattern);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // also our own temporary files
    // An empty last part matches no name, so listing "A:" gives an empty result; "A:*" lists the
    // drive.
    if (!matchesPattern(r.name, name)) continue;
    out.push_back({name, isDirectory(r.directory + "/" + name)});
  }
  ::closedir(d);
  return out;
}

std::uint64_t HostFiles::freeBytes(const std::string& path) {
  Resolved r = resolve(path);
  struct statvfs vfs{};
  if (::statvfs(r.directory.c_str(), &vfs) != 0) throw hostFault(errno, path);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000. The cast comes first so the product is computed in 64 bits.
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace korvale
