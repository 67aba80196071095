// Printer sinks: a byte-stream file, numbered text files, the print service.
#include "platform/host/printer_sinks.h"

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
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "platform/host/host_env.h"
#include "platform/host/host_io.h"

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

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  void send(std::string_view bytes) override {
    if (!file_) {
      file_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
      if (!file_) throw printerFault(errno, "printer file " + path_);
    }
    if (int err = writeAll(file_.get(), bytes)) throw printerFault(err, "printer file " + path_);
  }
  void finishJob() override {
    if (int err = file_.close()) throw printerFault(err, "printer file " + path_);
  }
  void abandonJob() override { file_.reset(); }

 private:
  std::string path_;
  Fd file_;  // open from the first byte of a job to its end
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

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

constexpr char kQueueHint[] = "Check the print queue (lpstat -p) or choose another printer with --printer.";

// A print program at work: its process and our ends of its standard input
// and standard error.
struct PrintProcess {
  pid_t pid = -1;
  Fd input;
  Fd errors;
};

// What became of one printout handed to a print program.
struct Delivery {
  std::size_t written = 0;  // bytes of the printout it took
  std::string messages;     // the start of what it said on its standard error
  bool timedOut = false;    // it was not done in time (and was killed)
  int waitStatus = 0;       // how it ended, as waitpid gives it
};

// `settings.program` [-d QUEUE] -t korvale
std::vector<std::string> printArguments(const LpSettings& settings) {
  std::vector<std::string> args{settings.program};
  if (!settings.queue.empty()) {
    args.push_back("-d");
    args.push_back(settings.queue);
  }
  args.push_back("-t");
  args.push_back("korvale");
  return args;
}

// Starts the print program (looked up in PATH, never through a shell) with
// its standard input and error on pipes and its standard output thrown away.
// A program that cannot be started is a printer that is not there.
PrintProcess spawnPrintProgram(std::vector<std::string> args, const std::string& place) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Pipe input, errors, status;
  try {
    input = openPipe();
    errors = openPipe();
    status = openPipe();
  } catch (const HostError& e) {
    throw Fault(errc::kDeviceUnavailable, place + " (" + e.what() + ")", kQueueHint);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child: stdin from the job, stdout away, stderr to us; on a failed
    // exec its errno goes back through the status pipe (closed on exec).
    int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(input.readEnd.get(), 0);
    if (devNull >= 0) ::dup2(devNull, 1);
    ::dup2(errors.writeEnd.get(), 2);
    ::execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = ::write(status.writeEnd.get(), &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  const int forkError = errno;
  input.readEnd.reset();
  errors.writeEnd.reset();
  status.writeEnd.reset();
  if (pid < 0) throw Fault(errc::kDeviceUnavailable, place + " (" + std::strerror(forkError) + ")", kQueueHint);

  int execError = 0;
  ssize_t got = 0;
  do {
    got = ::read(status.readEnd.get(), &execError, sizeof execError);  // EOF once the exec succeeded
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    input.writeEnd.reset();
    errors.readEnd.reset();
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw Fault(errc::kDeviceUnavailable,
                place + " (cannot start " + args.front() + ": " + std::strerror(execError) + ")",
                "Install the print service client (for example cups-client) or choose another printer "
                "with --printer.");
  }
  return {pid, std::move(input.writeEnd), std::move(errors.readEnd)};
}

// Feeds `text` to the program and gathers what it says, until it has taken
// all (or stopped reading) and closed its standard error, or the deadline.
// Both pipes are closed on return.
Delivery pumpPrintout(PrintProcess& process, std::string_view text, long long deadline) {
  Delivery delivery;
  ::fcntl(process.input.get(), F_SETFL, O_NONBLOCK);
  if (text.empty()) process.input.reset();
  while (process.errors || process.input) {
    long long left = deadline - nowMs();
    if (left <= 0) {
      delivery.timedOut = true;
      break;
    }
    struct pollfd fds[2];
    nfds_t n = 0;
    if (process.errors) fds[n++] = {process.errors.get(), POLLIN, 0};
    if (process.input) fds[n++] = {process.input.get(), POLLOUT, 0};
    int r = ::poll(fds, n, static_cast<int>(left));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    for (nfds_t k = 0; k < n; ++k) {
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == process.errors.get()) {
        char buf[512];
        ssize_t m = ::read(process.errors.get(), buf, sizeof buf);
        if (m > 0) {
          if (delivery.messages.size() < 4096) delivery.messages.append(buf, static_cast<std::size_t>(m));
        } else if (m == 0 || errno != EINTR) {
          process.errors.reset();
        }
      } else if (fds[k].fd == process.input.get()) {
        ssize_t m = ::write(process.input.get(), text.data() + delivery.written, text.size() - delivery.written);
        if (m > 0) delivery.written += static_cast<std::size_t>(m);
        if ((m < 0 && errno != EINTR && errno != EAGAIN) || delivery.written == text.size()) process.input.reset();
      }
    }
  }
  process.input.reset();
  process.errors.reset();
  return delivery;
}

// Waits for the program to end, up to the deadline; one that is late (or
// already was) is killed. Records how it ended in `delivery`.
void reapPrintProgram(pid_t pid, long long deadline, Delivery& delivery) {
  bool exited = false;
  while (!delivery.timedOut) {
    pid_t w = ::waitpid(pid, &delivery.waitStatus, WNOHANG);
    if (w == pid) {
      exited = true;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (nowMs() >= deadline) {
      delivery.timedOut = true;
      break;
    }
    struct timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &delivery.waitStatus, 0) < 0 && errno == EINTR) {
    }
  }
}

// The fault of a printout of `size` bytes that went wrong; none when the
// program took it all and ended well.
std::optional<Fault> classifyDelivery(const Delivery& d, std::size_t size, const std::string& place,
                                      int timeoutMs) {
  const int status = d.waitStatus;
  if (d.timedOut)
    return Fault(errc::kDeviceTimeout, place + " (no answer within " + std::to_string(timeoutMs / 1000) + " s)",
                 kQueueHint);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && d.written < size)
    return Fault(errc::kDeviceFault, place + " (it did not take the whole printout)", kQueueHint);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string why = firstLine(d.messages);
    if (why.empty())
      why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "ended by a signal";
    return Fault(errc::kDeviceFault, place + " (" + why + ")", kQueueHint);
  }
  return std::nullopt;
}

class LpPrinter : public JobPrinter {
 public:
  explicit LpPrinter(LpSettings settings) : settings_(std::move(settings)) {}

 private:
  void deliver(const std::string& job) override {
    const std::string text = printerBytesToText(job);
    const std::string place =
        "printer " + settings_.program + (settings_.queue.empty() ? "" : " -d " + settings_.queue);
    SigpipeIgnored sigpipe;
    PrintProcess process = spawnPrintProgram(printArguments(settings_), place);
    const long long deadline = nowMs() + settings_.timeoutMs;
    Delivery delivery = pumpPrintout(process, text, deadline);
    reapPrintProgram(process.pid, deadline, delivery);
    if (std::optional<Fault> fault = classifyDelivery(delivery, text.size(), place, settings_.timeoutMs)) throw *fault;
  }

  LpSettings settings_;
};

// The highest NNNN of korvale-NNNN.EXT in a directory.
int highestNumber(const Fd& directory, const std::string& ext) {
  std::vector<std::string> names;
  try {
    names = entryNames(directory);
  } catch (const HostError&) {
    return 0;
  }
  int highest = 0;
  const std::string suffix = "." + ext;
  for (const std::string& name : names) {
    if (name.size() <= 8 + suffix.size() || name.rfind("korvale-", 0) != 0) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    std::string digits = name.substr(8, name.size() - 8 - suffix.size());
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max(highest, std::stoi(digits));
  }
  return highest;
}

std::string numberedName(int n, const std::string& ext) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n);
  return std::string("korvale-") + digits + "." + ext;
}

}  // namespace

std::string printerBytesToText(std::string_view bytes) {
  std::string text;
  appendCp437AsUtf8(text, bytes, false, true);
  return text;
}

std::string writeNumberedPrintout(const std::string& dir, const std::string& ext, std::string_view bytes) {
  try {
    createDirectories(dir);
  } catch (const Fault& f) {
    throw Fault(errc::kDeviceIo, "printout folder " + f.place());
  }
  std::optional<AtomicFile> file;
  try {
    file.emplace(openDirectory(dir));
    file->write(bytes);
    file->sync();
  } catch (const HostError& e) {
    throw printerFault(e.error(), "printout folder " + dir);
  }
  // A name that another program took meanwhile is passed over.
  for (int n = highestNumber(file->directory(), ext) + 1;; ++n) {
    const std::string name = numberedName(n, ext);
    const std::string path = dir + "/" + name;
    try {
      if (file->addNew(name)) return path;
    } catch (const HostError& e) {
      throw printerFault(e.error(), "printout " + path);
    }
  }
}

std::unique_ptr<Printer> makeDirPrinter(std::string dir) { return std::make_unique<DirPrinter>(std::move(dir)); }
std::unique_ptr<Printer> makePdfPrinter(std::string dir) { return std::make_unique<PdfPrinter>(std::move(dir)); }
std::unique_ptr<Printer> makeFilePrinter(std::string path) { return std::make_unique<FilePrinter>(std::move(path)); }
std::unique_ptr<Printer> makeLpPrinter(LpSettings settings) {
  return std::make_unique<LpPrinter>(std::move(settings));
}

}  // namespace korvale
