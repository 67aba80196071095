// Printer sinks: a byte-stream file, numbered text files, the print service.
#include "platform/host/printer_sinks.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "platform/host/host_env.h"

namespace korvale {
namespace {

// A printer that cannot take its bytes: a full disk is a printer out of
// paper, everything else an I/O fault of the printer.
Fault printerFault(int err, const std::string& place) {
  int code = errc::kDeviceIo;
  if (err == ENOSPC) code = errc::kOutOfPaper;
#ifdef EDQUOT
  if (err == EDQUOT) code = errc::kOutOfPaper;
#endif
  return Fault(code, place + " (" + std::strerror(err) + ")");
}

// Writes all of `bytes`; POSIX may write fewer bytes than asked, so loop.
// Returns 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override { close(); }
  void send(std::string_view bytes) override {
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd_ < 0) throw printerFault(errno, "printer file " + path_);
    }
    if (int err = writeAll(fd_, bytes)) throw printerFault(err, "printer file " + path_);
  }
  void finishJob() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) throw printerFault(errno, "printer file " + path_);
  }
  void abandonJob() override { close(); }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
};

// Collects a job's bytes and hands the whole printout over at finishJob.
class JobPrinter : public Printer {
 public:
  void send(std::string_view bytes) override { job_.append(bytes); }
  void finishJob() override {
    std::string job;
    job.swap(job_);
    if (!job.empty()) deliver(job);
  }
  void abandonJob() override { job_.clear(); }

 protected:
  virtual void deliver(const std::string& job) = 0;

 private:
  std::string job_;
};

class DirPrinter : public JobPrinter {
 public:
  explicit DirPrinter(std::string dir) : dir_(std::move(dir)) {}

 private:
  void deliver(const std::string& job) override { writeNumberedPrintout(dir_, "txt", printerBytesToText(job)); }
  std::string dir_;
};

class PdfPrinter : public JobPrinter {
 public:
  explicit PdfPrinter(std::string dir) : dir_(std::move(dir)) {}

 private:
  void deliver(const std::string& job) override { writeNumberedPrintout(dir_, "pdf", renderPrinterPdf({job})); }
  std::string dir_;
};

// Ignores SIGPIPE while it lives, so a print program that stops reading
// gives EPIPE instead of ending this program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~SigpipeIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction saved_{};
};

long long nowMs() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

class LpPrinter : public JobPrinter {
 public:
  explicit LpPrinter(LpSettings settings) : settings_(std::move(settings)) {}

 private:
  void deliver(const std::string& job) override;
  LpSettings settings_;
};

void LpPrinter::deliver(const std::string& job) {
  const std::string text = printerBytesToText(job);
  const std::string place = "printer " + settings_.program + (settings_.queue.empty() ? "" : " -d " + settings_.queue);
  const std::string hint = "Check the print queue (lpstat -p) or choose another printer with --printer.";
  std::vector<std::string> args{settings_.program};
  if (!settings_.queue.empty()) {
    args.push_back("-d");
    args.push_back(settings_.queue);
  }
  args.push_back("-t");
  args.push_back("korvale");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  SigpipeIgnored sigpipe;
  int in[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
    int e = errno;
    for (int* p : {in, err, status}) {
      closeFd(p[0]);
      closeFd(p[1]);
    }
    throw Fault(errc::kDeviceUnavailable, place + " (" + std::strerror(e) + ")", hint);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child: stdin from the job, stdout away, stderr to us; on a failed
    // exec its errno goes back through the status pipe.
    int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(in[0], 0);
    if (devNull >= 0) ::dup2(devNull, 1);
    ::dup2(err[1], 2);
    ::execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = ::write(status[1], &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  closeFd(in[0]);
  closeFd(err[1]);
  closeFd(status[1]);
  if (pid < 0) {
    int e = errno;
    closeFd(in[1]);
    closeFd(err[0]);
    closeFd(status[0]);
    throw Fault(errc::kDeviceUnavailable, place + " (" + std::strerror(e) + ")", hint);
  }

  int execErr = 0;
  ssize_t got = ::read(status[0], &execErr, sizeof execErr);  // EOF once the exec succeeded
  closeFd(status[0]);
  if (got == static_cast<ssize_t>(sizeof execErr)) {
    closeFd(in[1]);
    closeFd(err[0]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw Fault(errc::kDeviceUnavailable, place + " (cannot start " + settings_.program + ": " +
                                              std::strerror(execErr) + ")",
                "Install the print service client (for example cups-client) or choose another printer "
                "with --printer.");
  }

  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  const long long deadline = nowMs() + settings_.timeoutMs;
  std::size_t written = 0;
  std::string messages;
  bool timedOut = false;
  if (text.empty()) closeFd(in[1]);
  while (err[0] >= 0 || in[1] >= 0) {
    long long left = deadline - nowMs();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    struct pollfd fds[2];
    nfds_t n = 0;
    if (err[0] >= 0) fds[n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
    int r = ::poll(fds, n, static_cast<int>(left));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    for (nfds_t k = 0; k < n; ++k) {
      if (fds[k].fd == err[0] && fds[k].revents) {
        char buf[512];
        ssize_t m = ::read(err[0], buf, sizeof buf);
        if (m > 0) {
          if (messages.size() < 4096) messages.append(buf, static_cast<std::size_t>(m));
        } else if (m == 0 || errno != EINTR) {
          closeFd(err[0]);
        }
      } else if (fds[k].fd == in[1] && fds[k].revents) {
        ssize_t m = ::write(in[1], text.data() + written, text.size() - written);
        if (m > 0) written += static_cast<std::size_t>(m);
        if ((m < 0 && errno != EINTR && errno != EAGAIN) || written == text.size()) closeFd(in[1]);
      }
    }
  }
  closeFd(in[1]);
  closeFd(err[0]);

  int wstatus = 0;
  bool exited = false;
  while (!timedOut) {
    pid_t w = ::waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) {
      exited = true;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (nowMs() >= deadline) {
      timedOut = true;
      break;
    }
    struct timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  if (timedOut)
    throw Fault(errc::kDeviceTimeout,
                place + " (no answer within " + std::to_string(settings_.timeoutMs / 1000) + " s)", hint);
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && written < text.size())
    throw Fault(errc::kDeviceFault, place + " (it did not take the whole printout)", hint);
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    std::string why = firstLine(messages);
    if (why.empty())
      why = WIFEXITED(wstatus) ? "exit status " + std::to_string(WEXITSTATUS(wstatus)) : "ended by a signal";
    throw Fault(errc::kDeviceFault, place + " (" + why + ")", hint);
  }
}

// The highest NNNN of DIR/korvale-NNNN.EXT.
int highestNumber(const std::string& dir, const std::string& ext) {
  int highest = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  const std::string suffix = "." + ext;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() <= 8 + suffix.size() || name.rfind("korvale-", 0) != 0) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    std::string digits = name.substr(8, name.size() - 8 - suffix.size());
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max(highest, std::stoi(digits));
  }
  ::closedir(d);
  return highest;
}

std::string numberedName(const std::string& dir, int n, const std::string& ext) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n);
  return dir + "/korvale-" + digits + "." + ext;
}

}  // namespace

std::string printerBytesToText(std::string_view bytes) {
  std::string lf;
  lf.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    lf += bytes[i];
  }
  return cp437ToUtf8(lf, false);
}

std::string writeNumberedPrintout(const std::string& dir, const std::string& ext, std::string_view bytes) {
  try {
    createDirectories(dir);
  } catch (const Fault& f) {
    throw Fault(errc::kDeviceIo, "printout folder " + f.place());
  }
  std::string tmp = dir + "/.korvale-XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) throw printerFault(errno, "printout folder " + dir);
  int err = writeAll(fd, bytes);
  if (!err && ::fchmod(fd, 0644) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    throw printerFault(err, "printout folder " + dir);
  }
  // link() never replaces a file, so two programs printing into the same
  // folder each get a number of their own.
  for (int n = highestNumber(dir, ext) + 1;; ++n) {
    std::string path = numberedName(dir, n, ext);
    if (::link(tmp.c_str(), path.c_str()) == 0) {
      ::unlink(tmp.c_str());
      return path;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: take the name with an empty file,
    // then put the whole printout in its place.
    int reserved = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (reserved < 0 && errno == EEXIST) continue;
    if (reserved < 0 || ::close(reserved) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
      int e = errno;
      ::unlink(tmp.c_str());
      throw printerFault(e, "printout " + path);
    }
    return path;
  }
}

std::unique_ptr<Printer> makeDirPrinter(std::string dir) { return std::make_unique<DirPrinter>(std::move(dir)); }
std::unique_ptr<Printer> makePdfPrinter(std::string dir) { return std::make_unique<PdfPrinter>(std::move(dir)); }
std::unique_ptr<Printer> makeFilePrinter(std::string path) { return std::make_unique<FilePrinter>(std::move(path)); }
std::unique_ptr<Printer> makeLpPrinter(LpSettings settings) {
  return std::make_unique<LpPrinter>(std::move(settings));
}

}  // namespace korvale
