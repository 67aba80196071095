// The class server's system services on POSIX.
#include "serve/serve_platform.h"

#include <fcntl.h>
#include <qrencode.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "host/host_devices.h"
#include "platform/fault.h"

namespace korvale {

struct AnswersFile::Handle {
  int fd = -1;
};

namespace {

std::string why(const std::string& path, const char* what, int error) {
  return path + ": " + what + " (" + std::strerror(error) + ")";
}

}  // namespace

AnswersFile::AnswersFile(std::string path) : path_(std::move(path)), handle_(std::make_unique<Handle>()) { open(); }

AnswersFile::~AnswersFile() { close(); }

void AnswersFile::close() noexcept {
  if (handle_->fd >= 0) ::close(handle_->fd);
  handle_->fd = -1;
}

void AnswersFile::open() {
  // No symlink at the last step: the server writes the file it was given.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) throw AnswersFileError(why(path_, "cannot be opened", errno));
  handle_->fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw AnswersFileError(why(path_, "cannot be read", errno));
  if (!S_ISREG(st.st_mode)) {
    close();
    throw AnswersFileError(path_ + ": not a regular file");
  }
  if (::fcntl(fd, F_SETFL, 0) != 0) throw AnswersFileError(why(path_, "cannot be opened", errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close();
    if (error == EWOULDBLOCK) throw AnswersFileError(path_ + ": another korvale serve is writing this file");
    throw AnswersFileError(why(path_, "cannot be locked", error));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

std::string AnswersFile::readAll(std::size_t limit) {
  std::string bytes;
  char buffer[65536];
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(handle_->fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw AnswersFileError(why(path_, "cannot be read", errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
    if (bytes.size() > limit) throw AnswersFileError(path_ + ": larger than " + std::to_string(limit) + " bytes");
  }
  size_ = bytes.size();
  return bytes;
}

void AnswersFile::append(std::string_view bytes) {
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(handle_->fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(handle_->fd) != 0) error = errno;
  if (error != 0) {
    // What was written in part is taken back, so the file stays whole rows.
    if (::ftruncate(handle_->fd, static_cast<off_t>(size_)) == 0) static_cast<void>(::fsync(handle_->fd));
    throw AnswersFileError(why(path_, "cannot be written", error));
  }
  size_ += bytes.size();
}

void AnswersFile::truncate(std::uint64_t size) {
  if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0 || ::fsync(handle_->fd) != 0)
    throw AnswersFileError(why(path_, "cannot be written", errno));
  size_ = size;
}

void AnswersFile::replace(std::string_view bytes) {
  try {
    writeHostFileAtomically(path_, bytes);
  } catch (const Fault& fault) {
    throw AnswersFileError(path_ + ": cannot be written (" + fault.what() + ")");
  }
  close();
  open();
}

std::string randomBytes(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::getrandom(raw.data() + done, bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("no random bytes from the system: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  return raw;
}

std::string localDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::vector<int> stopSignals() { return {SIGINT, SIGTERM, SIGHUP}; }

bool reuseAddressIsSafe() { return true; }

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::string terminalQrCode(const std::string& text) {
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return "";
  const int width = code->width;
  constexpr int kQuiet = 2;
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= width) return false;
    return (code->data[y * width + x] & 1) != 0;
  };
  // Black on white whatever the terminal's colours: a reader needs the
  // dark modules dark.
  std::string out;
  for (int y = -kQuiet; y < width + kQuiet; y += 2) {
    out += "\x1b[30;47m";
    for (int x = -kQuiet; x < width + kQuiet; ++x) {
      const bool top = dark(x, y), bottom = dark(x, y + 1);
      out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    out += "\x1b[0m\n";
  }
  QRcode_free(code);
  return out;
}

}  // namespace korvale
