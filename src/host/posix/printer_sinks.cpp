// Printer sinks: a byte-stream file, numbered text and PDF files, the print
// service.
#include "host/printer_sinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "host/host_env.h"
#include "host/posix/host_io.h"
#include "host/posix/print_modules.h"

namespace korvale {
namespace {

// A printer that cannot take its bytes: a full disk (or a file at its size
// limit) is a printer out of paper, everything else an I/O fault of the
// printer.
Fault printerFault(int err, const std::string& place) {
  int code = errc::kDeviceIo;
  if (err == ENOSPC || err == EFBIG) code = errc::kOutOfPaper;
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
      file_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644));
      created_ = file_.valid();
      if (!file_ && errno == EEXIST) file_.reset(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      if (!file_) throw printerFault(errno, "printer file " + path_);
      struct stat st{};
      jobStart_ = ::fstat(file_.get(), &st) == 0 && S_ISREG(st.st_mode) ? std::optional<off_t>(st.st_size) : std::nullopt;
      // Printouts go only after printouts: the file is checked, through the
      // descriptor the bytes go to, before the first job adds to it (after
      // that what it ends with is ours, an abandoned job's bytes too).
      bool takesPrinterBytes = checked_;
      try {
        takesPrinterBytes = takesPrinterBytes || takesPrinterBytesAppended();
      } catch (const HostError& e) {
        file_.reset();
        throw printerFault(e.error(), "printer file " + path_);
      }
      if (!takesPrinterBytes) {
        file_.reset();
        throw Fault(errc::kDeviceFault, "printer file " + path_,
                    path_ + " is not a printer byte stream (it does not end with a printout's form feed); "
                            "nothing was added to it");
      }
      checked_ = true;
    }
    if (int err = writeAll(file_.get(), bytes)) {
      dropPartOfJob();
      throw printerFault(err, "printer file " + path_);
    }
  }
  void finishJob() override {
    receipt_.clear();
    if (int err = file_.close()) throw printerFault(err, "printer file " + path_);
    receipt_ = "appended to " + path_;
  }
  void abandonJob() override { file_.reset(); }
  std::string lastJobReceipt() const override { return receipt_; }

 private:
  // Whether the file open for appending is empty or ends as printer bytes
  // do; read through a descriptor of its own (the appending one cannot
  // read), which must be the same file.
  bool takesPrinterBytesAppended() const {
    struct stat appending{};
    if (::fstat(file_.get(), &appending) != 0) throw HostError(errno);
    if (!S_ISREG(appending.st_mode) || appending.st_size == 0) return true;
    Fd reading = openForReading(AT_FDCWD, path_, true);
    struct stat read{};
    if (::fstat(reading.get(), &read) != 0) throw HostError(errno);
    if (read.st_dev != appending.st_dev || read.st_ino != appending.st_ino) return false;
    return holdsOutputKind(reading.get(), OutputKind::PrinterBytes);
  }

  // A job whose bytes could not be written whole (a full disk, the file
  // size limit) leaves nothing of itself: the file is cut back to where the
  // job began, and a file this job made goes.
  void dropPartOfJob() {
    if (!file_ || !jobStart_) return;
    if (::ftruncate(file_.get(), *jobStart_) != 0) return;
    if (created_ && *jobStart_ == 0) ::unlink(path_.c_str());
    jobStart_.reset();
  }

  std::string path_;
  std::string receipt_;
  Fd file_;  // open from the first byte of a job to its end
  bool created_ = false;             // the job's first byte made the file
  std::optional<off_t> jobStart_;    // its size when the job began (a regular file)
  bool checked_ = false;  // the file was found to take printer bytes
};

// Collects a job's bytes and hands the whole printout over at finishJob.
class JobPrinter : public Printer {
 public:
  void send(std::string_view bytes) override { job_.append(bytes); }
  void finishJob() override {
    std::string job;
    job.swap(job_);
    receipt_.clear();
    if (!job.empty()) receipt_ = deliver(job);
  }
  void abandonJob() override { job_.clear(); }
  std::string lastJobReceipt() const override { return receipt_; }

 protected:
  // Hands the printout over; returns where it went.
  virtual std::string deliver(const std::string& job) = 0;

 private:
  std::string job_;
  std::string receipt_;
};

class DirPrinter : public JobPrinter {
 public:
  explicit DirPrinter(std::string dir) : dir_(std::move(dir)) {}

 private:
  std::string deliver(const std::string& job) override {
    return "written to " + writeNumberedPrintout(dir_, "txt", printerBytesToText(job), jobTitle());
  }
  std::string dir_;
};

class PdfPrinter : public JobPrinter {
 public:
  explicit PdfPrinter(std::string dir) : dir_(std::move(dir)) {}

 private:
  std::string deliver(const std::string& job) override {
    return "written to " + writeNumberedPrintout(dir_, "pdf", renderPrinterPdf({job}), jobTitle());
  }
  std::string dir_;
};

// Ignores SIGPIPE while it lives, so a print service that closes its end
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

// The job's name in the print service's lists: the printout's title in
// words ("NAVEX07 plan"), or the program's name for an untitled one.
std::string printServiceJobName(std::string_view title) {
  std::string name;
  for (char c : title) {
    const auto b = static_cast<unsigned char>(c);
    name += c == '-' ? ' ' : (b < 32 || b >= 127) ? '_' : c;
  }
  return name.empty() ? "korvale" : name;
}

constexpr char kQueueHint[] = "Check the print queue (lpstat -p) or choose another printer with --printer.";

// Why a queue takes no job now, or nothing when it does.
std::string notReady(const KorvaleQueue& queue) {
  std::string why;
  auto add = [&](const char* what) { why += (why.empty() ? "" : ", ") + std::string(what); };
  if (queue.flags & KORVALE_QUEUE_STOPPED) add("stopped");
  if ((queue.flags & KORVALE_QUEUE_PAUSED) && !(queue.flags & KORVALE_QUEUE_STOPPED)) add("paused");
  if (queue.flags & KORVALE_QUEUE_REJECTING) add("not accepting jobs");
  if (!why.empty() && queue.reasons[0] != 0) why += std::string(": ") + queue.reasons;
  return why;
}

// Each printout one job of the print service: the printer's own bytes to a
// raw queue, our PDF on the queue's default paper to any other.
class PrintServicePrinter : public JobPrinter {
 public:
  explicit PrintServicePrinter(LpSettings settings)
      : settings_(std::move(settings)), place_("printer lp" + (settings_.queue.empty() ? "" : ":" + settings_.queue)) {}

 private:
  std::string deliver(const std::string& job) override {
    const KorvaleCupsModule& service = cupsModule();
    char message[512] = "";
    KorvaleQueue queue{};
    switch (service.describe(settings_.queue.c_str(), &queue, message, sizeof message)) {
      case KORVALE_MODULE_OK: break;
      case KORVALE_MODULE_NO_QUEUE:
        throw Fault(errc::kDeviceUnavailable, place_ + " (" + message + ")",
                    "lpstat -p lists the print queues; choose one with --printer lp:QUEUE.");
      case KORVALE_MODULE_NO_SERVICE:
        throw Fault(errc::kDeviceUnavailable, place_ + " (" + message + ")",
                    "Start the print service (cups), or choose another printer with --printer.");
      default: throw Fault(errc::kDeviceFault, place_ + " (" + message + ")", kQueueHint);
    }
    const std::string name = queue.name;
    if (const std::string why = notReady(queue); !why.empty())
      throw Fault(errc::kDeviceUnavailable, place_ + " (queue " + name + " is " + why + ")", kQueueHint);

    const bool raw = (queue.flags & KORVALE_QUEUE_RAW) != 0;
    const std::string document =
        raw ? job : renderPrinterPdf({job}, (queue.flags & KORVALE_QUEUE_LETTER) ? kLetter : kA4);
    SigpipeIgnored sigpipe;
    KorvaleJob sent{};
    const std::string title = printServiceJobName(jobTitle());
    const int status = service.submit(name.c_str(), title.c_str(), raw ? 1 : 0, {document.data(), document.size()},
                                      settings_.followMs, &sent, message, sizeof message);
    const std::string place = place_ + " (queue " + name + ": " + message + ")";
    switch (status) {
      case KORVALE_MODULE_OK: break;
      case KORVALE_MODULE_JOB_HELD: throw Fault(errc::kDeviceTimeout, place, kQueueHint);
      case KORVALE_MODULE_NO_SERVICE: throw Fault(errc::kDeviceUnavailable, place, kQueueHint);
      default: throw Fault(errc::kDeviceFault, place, kQueueHint);
    }
    return "sent to print queue " + name + " as job " + name + "-" + std::to_string(sent.id);
  }

  LpSettings settings_;
  std::string place_;
};

// The name part of a printout file: the job's title, safe in any folder.
std::string printoutPrefix(std::string_view title) {
  constexpr std::size_t kLongest = 40;
  std::string prefix(title.substr(0, kLongest));
  for (char& c : prefix)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return prefix.empty() ? "korvale" : prefix;
}

// The highest NNNN of PREFIX-NNNN.EXT in a directory.
int highestNumber(const Fd& directory, const std::string& prefix, const std::string& ext) {
  std::vector<std::string> names;
  try {
    names = entryNames(directory);
  } catch (const HostError&) {
    return 0;
  }
  int highest = 0;
  const std::string head = prefix + "-";
  const std::string suffix = "." + ext;
  for (const std::string& name : names) {
    if (name.size() <= head.size() + suffix.size() || name.rfind(head, 0) != 0) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    std::string digits = name.substr(head.size(), name.size() - head.size() - suffix.size());
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max(highest, std::stoi(digits));
  }
  return highest;
}

std::string numberedName(const std::string& prefix, int n, const std::string& ext) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n);
  return prefix + "-" + digits + "." + ext;
}

}  // namespace

std::string printerBytesToText(std::string_view bytes) {
  std::string text;
  appendPrinterTextAsUtf8(text, bytes);
  return text;
}

std::string writeNumberedPrintout(const std::string& dir, const std::string& ext, std::string_view bytes,
                                  std::string_view title) {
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
  const std::string prefix = printoutPrefix(title);
  for (int n = highestNumber(file->directory(), prefix, ext) + 1;; ++n) {
    const std::string name = numberedName(prefix, n, ext);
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
  return std::make_unique<PrintServicePrinter>(std::move(settings));
}

}  // namespace korvale
