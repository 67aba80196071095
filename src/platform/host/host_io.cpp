#include "platform/host/host_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace korvale {
namespace {

// Random enough that two programs (or a stale file) rarely meet on a name;
// O_EXCL makes a meeting harmless.
std::string tempName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t counter = 0;
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    seed = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
  }
  seed += ++counter * 0x9E3779B97F4A7C15ULL;
  std::string name = ".korvale-";
  for (int i = 0; i < 6; ++i) {
    name += kAlphabet[seed % (sizeof kAlphabet - 1)];
    seed /= sizeof kAlphabet - 1;
  }
  return name;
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

HostError::HostError(int error) : std::runtime_error(std::strerror(error)), error_(error) {}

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

Fd openDirectory(const std::string& hostPath) {
  Fd directory(::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory && errno == EACCES) directory.reset(::open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) throw HostError(errno);
  return directory;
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

AtomicFile::AtomicFile(Fd directory) : directory_(std::move(directory)) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = tempName();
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
  // mkstemp-style files start as 0600; the files of the program are 0644
  // whatever the umask.
  if (::fchmod(file_.get(), 0644) != 0) throw HostError(errno);
  if (::fsync(file_.get()) != 0) throw HostError(errno);
  if (int err = file_.close()) throw HostError(err);
}

void AtomicFile::replace(const std::string& name) {
  sync();
  if (::renameat(directory_.get(), tempName_.c_str(), directory_.get(), name.c_str()) != 0) throw HostError(errno);
  published();
}

bool AtomicFile::addNew(const std::string& name) {
  sync();
  const int dir = directory_.get();
  // link() never replaces a file: the name is ours or it is taken.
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
