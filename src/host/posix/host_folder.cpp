// The file primitives on POSIX: a folder is an open directory descriptor,
// each name is looked up relative to it (openat, fstatat, unlinkat), and a
// new file is an AtomicFile there.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "host/host_folder.h"
#include "host/posix/host_io.h"

namespace korvale {

const char kHostSeparator = '/';
const char kNotAFileWords[] = "a FIFO, device or socket, not a file";

// "/" and a NUL byte never reach here (a drive path refuses them): every
// other name is one a POSIX folder keeps as it is.
bool hostKeepsName(const std::string&, bool) { return true; }

HostFolder HostFolder::open(const std::string& hostPath, const HostFolder* base) {
  return HostFolder(std::make_shared<Held>(Held{openDirectory(hostPath, base ? base->held().fd.get() : AT_FDCWD)}));
}

bool HostFolder::make(const std::string& hostPath) { return ::mkdir(hostPath.c_str(), 0777) == 0; }

bool HostFolder::removed() const {
  struct stat st{};
  return ::fstat(held_->fd.get(), &st) == 0 && st.st_nlink == 0;
}

HostFolder HostFolder::child(const std::string& name) const {
  return HostFolder(std::make_shared<Held>(Held{openFolder(held_->fd, name)}));
}

std::vector<std::string> HostFolder::names() const { return entryNames(held_->fd); }

EntryKind HostFolder::kind(const std::string& name) const {
  struct stat st{};
  if (name.empty() || ::fstatat(held_->fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::None;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

std::string HostFolder::storedName(const std::string& name) const { return name; }

std::string HostFolder::read(const std::string& name, std::size_t limit) const {
  return readRegularFile(openForReading(held_->fd.get(), name, false), limit);
}

void HostFolder::remove(const std::string& name) const {
  if (::unlinkat(held_->fd.get(), name.c_str(), 0) != 0) throw HostError(errno);
}

void HostFolder::makeFolder(const std::string& name) const {
  if (::mkdirat(held_->fd.get(), name.c_str(), 0755) != 0) throw HostError(errno);
}

std::uint64_t HostFolder::freeBytes() const {
  struct statvfs vfs{};
  if (::fstatvfs(held_->fd.get(), &vfs) != 0) throw HostError(errno);
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

int HostFolder::removeStaleTemporaryFiles() const { return korvale::removeStaleTemporaryFiles(held_->fd); }

struct NewFile::Pending {
  AtomicFile file;
};

NewFile::NewFile(const HostFolder& folder)
    : pending_(new Pending{AtomicFile(duplicate(folder.held().fd))}) {}

NewFile::~NewFile() = default;

void NewFile::write(std::string_view bytes) { pending_->file.write(bytes); }
void NewFile::sync() { pending_->file.sync(); }
void NewFile::replace(const std::string& name) { pending_->file.replace(name); }
bool NewFile::addNew(const std::string& name) { return pending_->file.addNew(name); }

struct CheckedFile::Open {
  Fd folder;
  std::string name;
  Fd file;              // none when nothing had the name
  struct stat st {};    // of `file`
};

namespace {

// The file at `name`, opened without following a link and without waiting
// (a FIFO): an empty Fd when there is none.
Fd openNotFollowing(const Fd& folder, const std::string& name) {
  Fd file(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file && errno != ENOENT) throw HostError(errno);
  return file;
}

}  // namespace

CheckedFile::CheckedFile(const HostFolder& folder, const std::string& name) : open_(std::make_unique<Open>()) {
  open_->folder = duplicate(folder.held().fd);
  open_->name = name;
  if (name.empty()) return;
  open_->file = openNotFollowing(open_->folder, name);
  if (open_->file && ::fstat(open_->file.get(), &open_->st) != 0) throw HostError(errno);
  if (open_->file && S_ISDIR(open_->st.st_mode)) throw HostError(EISDIR);
}

CheckedFile::~CheckedFile() = default;

bool CheckedFile::exists() const { return open_->file.valid(); }

bool CheckedFile::holds(OutputKind kind) const { return !open_->file || holdsOutputKind(open_->file.get(), kind); }

bool CheckedFile::replaceBy(NewFile& file) {
  struct stat now{};
  if (::fstatat(open_->folder.get(), open_->name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throw HostError(errno);
    return file.addNew(open_->name);  // nothing there (any more): only while the name is free
  }
  const bool same = open_->file && now.st_dev == open_->st.st_dev && now.st_ino == open_->st.st_ino;
  if (!same && !S_ISLNK(now.st_mode)) return false;
  file.replace(open_->name);
  return true;
}

}  // namespace korvale

namespace korvale {

struct AppendFile::Open {
  std::string path;
  Fd file;
  bool created = false;          // this opening made the file
  std::optional<off_t> start;    // its size then, when it is a regular file
};

AppendFile::AppendFile(const std::string& hostPath) : open_(std::make_unique<Open>()) {
  open_->path = hostPath;
  open_->file.reset(::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644));
  open_->created = open_->file.valid();
  if (!open_->file && errno == EEXIST) open_->file.reset(::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (!open_->file) throw HostError(errno);
  struct stat st{};
  if (::fstat(open_->file.get(), &st) == 0 && S_ISREG(st.st_mode)) open_->start = st.st_size;
}

AppendFile::~AppendFile() = default;

bool AppendFile::takesPrinterBytes() const {
  struct stat appending{};
  if (::fstat(open_->file.get(), &appending) != 0) throw HostError(errno);
  if (!S_ISREG(appending.st_mode) || appending.st_size == 0) return true;
  // The appending descriptor cannot read: one of its own, on the same file.
  Fd reading = openForReading(AT_FDCWD, open_->path, true);
  struct stat read{};
  if (::fstat(reading.get(), &read) != 0) throw HostError(errno);
  if (read.st_dev != appending.st_dev || read.st_ino != appending.st_ino) return false;
  return holdsOutputKind(reading.get(), OutputKind::PrinterBytes);
}

void AppendFile::write(std::string_view bytes) {
  if (int err = writeAll(open_->file.get(), bytes)) {
    // A job that could not be written whole (a full disk, the file size
    // limit) leaves nothing of itself: cut back to where it began, and a
    // file this opening made goes.
    if (open_->start && ::ftruncate(open_->file.get(), *open_->start) == 0 && open_->created && *open_->start == 0)
      ::unlink(open_->path.c_str());
    open_->start.reset();
    throw HostError(err);
  }
}

void AppendFile::close() {
  if (int err = open_->file.close()) throw HostError(err);
}

}  // namespace korvale
