// The primitives on host paths the user names, on POSIX: stat(2) and
// open(2) follow symlinks as the user's own programs do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_folder.h"
#include "host/posix/host_io.h"

namespace korvale {

SplitHostPath splitHostPath(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {".", hostPath};
  return {slash == 0 ? "/" : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

std::string readHostPath(const std::string& hostPath, std::size_t limit) {
  return readRegularFile(openForReading(AT_FDCWD, hostPath, true), limit);
}

EntryKind kindAt(const std::string& hostPath) {
  struct stat st{};
  if (::stat(hostPath.c_str(), &st) != 0) return EntryKind::None;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

bool sameFileAt(const std::string& a, const std::string& b) {
  // stat(2), not lstat(2): a symlink to the file is the file.
  struct stat x{}, y{};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool holdsOutputKindAt(const std::string& hostPath, OutputKind kind) {
  return holdsOutputKind(openForReading(AT_FDCWD, hostPath, true).get(), kind);
}

std::string linkTargetAt(const std::string& hostPath) {
  std::string current = hostPath;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st{};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(4096, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) throw HostError(errno);
    link.resize(static_cast<std::size_t>(n));
    if (link.empty() || link[0] == '/') {
      current = link;
    } else {
      std::size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
    }
  }
  throw HostError(ELOOP);
}

bool namesOpenStream(const std::string& hostPath) {
  return hostPath.rfind("/dev/std", 0) == 0 || hostPath.rfind("/dev/fd/", 0) == 0 || hostPath.rfind("/proc/", 0) == 0;
}

struct DirectOutput::Open {
  int fd = STDOUT_FILENO;
  Fd opened;
};

DirectOutput::DirectOutput() : open_(std::make_unique<Open>()) {}

DirectOutput::DirectOutput(const std::string& hostPath, bool truncate) : open_(std::make_unique<Open>()) {
  open_->opened.reset(::open(hostPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0)));
  if (!open_->opened) throw HostError(errno);
  open_->fd = open_->opened.get();
}

DirectOutput::~DirectOutput() = default;

void DirectOutput::write(std::string_view bytes) {
  if (int err = writeAll(open_->fd, bytes)) throw HostError(err);
}

void DirectOutput::close() {
  if (open_->opened)
    if (int err = open_->opened.close()) throw HostError(err);
}

}  // namespace korvale
