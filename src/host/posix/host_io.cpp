#include "host/posix/host_io.h"

#include "host/temp_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace korvale {
namespace {

bool gUnnamedFilesAllowed = true;

// Unnamed files need a way to give them a name later: /proc/self/fd (any
// user) or linkat(AT_EMPTY_PATH) (a privileged one).
bool unnamedFilesUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
  return gUnnamedFilesAllowed && usable;
}

// Gives the unnamed file `fd` the name `name` in `dir`; 0 or the errno
// (EEXIST when the name is taken).
int linkUnnamed(int fd, int dir, const char* name) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  const int err = errno;
  if (err == EEXIST) return err;
  if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
  return errno == EEXIST ? EEXIST : err;
}

// fsync of a directory, where the host can: some file systems cannot sync a
// directory (EINVAL), and one opened for names only cannot be (EBADF).
int syncDirectory(const Fd& directory) {
  if (::fsync(directory.get()) == 0) return 0;
  int err = errno;
  if (err == EINVAL || err == EBADF || err == ENOTSUP) return 0;
  return err;
}

}  // namespace

std::string hostErrorText(int error) { return std::strerror(error); }

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

// A process that we may not signal (EPERM) runs too.
bool processRuns(std::uint64_t processId) {
  if (processId == 0 || processId > 0x7FFFFFFF) return false;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

std::uint64_t randomSeed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^
         (static_cast<std::uint64_t>(::getpid()) << 40);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int Fd::release() noexcept {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Fd::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd < 0 ? -1 : fd;
}

int Fd::close() noexcept {
  int fd = release();
  if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

Pipe openPipe(int flags) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | flags) != 0) throw HostError(errno);
  return {Fd(ends[0]), Fd(ends[1])};
}

int writeAll(int fd, std::string_view bytes) noexcept {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int readAll(int fd, std::string& bytes) {
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    bytes.reserve(bytes.size() + static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

Fd openDirectory(const std::string& hostPath, int base) {
  Fd directory(::openat(base, hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory && errno == EACCES)
    directory.reset(::openat(base, hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) throw HostError(errno);
  return directory;
}

Fd duplicate(const Fd& fd) {
  Fd copy(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy) throw HostError(errno);
  return copy;
}

Fd openFolder(const Fd& parent, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) throw HostError(ENOENT);
  constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  Fd folder(::openat(parent.get(), name.c_str(), O_RDONLY | kFlags));
  // A folder that may be passed through but not listed: for names only.
  if (!folder && errno == EACCES) folder.reset(::openat(parent.get(), name.c_str(), O_PATH | kFlags));
  if (!folder) throw HostError(errno);
  return folder;
}

Fd openForReading(int directory, const std::string& name, bool followSymlink) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (!followSymlink) flags |= O_NOFOLLOW;
  Fd file(::openat(directory, name.c_str(), flags));
  if (!file) throw HostError(errno);
  return file;
}

std::size_t readSome(const Fd& file, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) throw FileRefused(FileRefused::Reason::NoProgress, 0, size);
    throw HostError(errno);
  }
}

std::string readRegularFile(const Fd& file, std::size_t limit) {
  struct stat st{};
  if (::fstat(file.get(), &st) != 0) throw HostError(errno);
  if (S_ISDIR(st.st_mode)) throw FileRefused(FileRefused::Reason::Folder, 0, limit);
  if (!S_ISREG(st.st_mode)) throw FileRefused(FileRefused::Reason::NotRegular, 0, limit);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) throw FileRefused(FileRefused::Reason::TooLarge, size, limit);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[16384];
  for (;;) {
    std::size_t room = limit + 1 - bytes.size();
    std::size_t n = readSome(file, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n == 0) return bytes;
    bytes.append(buffer, n);
    if (bytes.size() > limit) throw FileRefused(FileRefused::Reason::TooLarge, bytes.size(), limit);
  }
}

int removeStaleTemporaryFiles(const Fd& directory) {
  std::vector<std::string> names;
  try {
    names = entryNames(directory);
  } catch (const HostError&) {
    return 0;
  }
  int removed = 0;
  for (const std::string& name : names) {
    if (classifyTempName(name) != TempName::Stale) continue;
    struct stat st{};
    if (::fstatat(directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(directory.get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

bool holdsOutputKind(int fd, OutputKind kind) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) throw HostError(errno);
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return true;
  // A PDF's first five bytes; the last three of printer bytes (a printout
  // ends with a form feed, and the line end after it).
  constexpr std::string_view kPdfMark = "%PDF-";
  const bool pdf = kind == OutputKind::Pdf;
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t want = pdf ? kPdfMark.size() : std::min<std::size_t>(size, 3);
  if (size < want) return false;
  char bytes[5] = {};
  ssize_t n;
  do {
    n = ::pread(fd, bytes, want, pdf ? 0 : static_cast<off_t>(size - want));
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw HostError(errno);
  if (static_cast<std::size_t>(n) != want) return false;
  std::string_view read(bytes, want);
  if (pdf) return read == kPdfMark;
  if (!read.empty() && read.back() == '\n') read.remove_suffix(1);
  if (!read.empty() && read.back() == '\r') read.remove_suffix(1);
  return !read.empty() && read.back() == '\f';
}

std::vector<std::string> entryNames(const Fd& directory) {
  // fdopendir takes the descriptor over: it gets a copy of its own.
  Fd copy(::openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!copy) throw HostError(errno);
  DIR* listing = ::fdopendir(copy.get());
  if (listing == nullptr) throw HostError(errno);
  copy.release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

void AtomicFile::setUnnamedFiles(bool allowed) { gUnnamedFilesAllowed = allowed; }

AtomicFile::AtomicFile(Fd directory) : directory_(std::move(directory)) {
  if (unnamedFilesUsable()) {
    file_.reset(::openat(directory_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file_) {
      unnamed_ = true;
      return;
    }
    // A file system (or kernel) without unnamed files: a named one below.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw HostError(errno);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = freshTemporaryName();
    file_.reset(::openat(directory_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file_) {
      tempName_ = std::move(name);
      return;
    }
    if (errno != EEXIST) throw HostError(errno);
  }
  throw HostError(EEXIST);
}

AtomicFile::~AtomicFile() {
  file_.reset();
  if (!tempName_.empty()) ::unlinkat(directory_.get(), tempName_.c_str(), 0);
}

void AtomicFile::write(std::string_view bytes) {
  if (int err = writeAll(file_.get(), bytes)) throw HostError(err);
}

void AtomicFile::sync() {
  if (!file_) return;
  // New files start as 0600; the files of the program are 0644 whatever the
  // umask.
  if (::fchmod(file_.get(), 0644) != 0) throw HostError(errno);
  if (::fsync(file_.get()) != 0) throw HostError(errno);
  // An unnamed file stays open: its descriptor is what gives it a name.
  if (unnamed_) return;
  if (int err = file_.close()) throw HostError(err);
}

void AtomicFile::nameTemporarily() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = freshTemporaryName();
    int err = linkUnnamed(file_.get(), directory_.get(), name.c_str());
    if (err == EEXIST) continue;
    if (err != 0) throw HostError(err);
    tempName_ = std::move(name);
    unnamed_ = false;
    // Synced already: a late close error loses nothing.
    static_cast<void>(file_.close());
    return;
  }
  throw HostError(EEXIST);
}

void AtomicFile::replace(const std::string& name) {
  sync();
  // rename() is what replaces a file in one step, and it needs a name to
  // start from: the file has one only for these two calls.
  if (unnamed_) nameTemporarily();
  if (::renameat(directory_.get(), tempName_.c_str(), directory_.get(), name.c_str()) != 0) throw HostError(errno);
  published();
}

bool AtomicFile::addNew(const std::string& name) {
  sync();
  const int dir = directory_.get();
  if (unnamed_) {
    // link() never replaces a file: the name is ours or it is taken.
    int err = linkUnnamed(file_.get(), dir, name.c_str());
    if (err == EEXIST) return false;
    if (err != 0) throw HostError(err);
    unnamed_ = false;
    static_cast<void>(file_.close());  // synced already
    published();
    return true;
  }
  if (::linkat(dir, tempName_.c_str(), dir, name.c_str(), 0) == 0) {
    ::unlinkat(dir, tempName_.c_str(), 0);
    published();
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system without hard links: take the name with an empty file of
  // our own, then put the whole file in its place.
  Fd reserved(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!reserved && errno == EEXIST) return false;
  if (!reserved) throw HostError(errno);
  int err = reserved.close();
  if (err == 0 && ::renameat(dir, tempName_.c_str(), dir, name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir, name.c_str(), 0);
    throw HostError(err);
  }
  published();
  return true;
}

void AtomicFile::published() {
  tempName_.clear();
  if (int err = syncDirectory(directory_)) throw HostError(err);
}

}  // namespace korvale
