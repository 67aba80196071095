// The printer sinks of every host: the byte-stream file, the numbered text
// and PDF printouts, and the names and numbers of printout files.
#include "host/printer_sinks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "host/host_env.h"
#include "host/host_folder.h"
#include "platform/cp437.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace korvale {

Fault printerFault(int err, const std::string& place) {
  int code = errc::kDeviceIo;
  if (err == ENOSPC || err == EFBIG) code = errc::kOutOfPaper;
#ifdef EDQUOT
  if (err == EDQUOT) code = errc::kOutOfPaper;
#endif
  return Fault(code, place + " (" + hostErrorText(err) + ")");
}

void JobPrinter::finishJob() {
  std::string job;
  job.swap(job_);
  // An empty job leaves no printout: it tells of none.
  receipt_.clear();
  if (!job.empty()) receipt_ = deliver(job);
}

namespace {

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)), place_("printer file " + shownHostPath(path_)) {}
  void send(std::string_view bytes) override {
    if (!file_) open();
    try {
      file_->write(bytes);
    } catch (const HostError& e) {
      throw printerFault(e.error(), place_);
    }
  }
  void finishJob() override {
    receipt_.clear();
    if (!file_) return;  // an empty job adds nothing
    std::unique_ptr<AppendFile> file = std::move(file_);
    try {
      file->close();
    } catch (const HostError& e) {
      throw printerFault(e.error(), place_);
    }
    receipt_ = "appended to " + shownHostPath(path_);
  }
  void abandonJob() override { file_.reset(); }
  std::string lastJobReceipt() const override { return receipt_; }

 private:
  // Printouts go only after printouts: the file is checked, through the
  // file the bytes go to, before the first job adds to it (after that what
  // it ends with is ours, an abandoned job's bytes too).
  void open() {
    bool takesPrinterBytes = checked_;
    try {
      file_ = std::make_unique<AppendFile>(path_);
      takesPrinterBytes = takesPrinterBytes || file_->takesPrinterBytes();
    } catch (const HostError& e) {
      file_.reset();
      throw printerFault(e.error(), place_);
    }
    if (!takesPrinterBytes) {
      file_.reset();
      throw Fault(errc::kDeviceFault, place_,
                  path_ + " is not a printer byte stream (it does not end with a printout's form feed); "
                          "nothing was added to it");
    }
    checked_ = true;
  }

  std::string path_;
  std::string place_;
  std::string receipt_;
  std::unique_ptr<AppendFile> file_;  // open from the first byte of a job to its end
  bool checked_ = false;            // the file was found to take printer bytes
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

std::string numberedName(const std::string& prefix, int n, const std::string& ext) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n);
  return prefix + "-" + digits + "." + ext;
}

}  // namespace

std::string printoutPrefix(std::string_view title) {
  constexpr std::size_t kLongest = 40;
  const std::string prefix = fileNamePart(title, kLongest);
  return prefix.empty() ? "korvale" : prefix;
}

int highestNumber(const std::vector<std::string>& names, const std::string& prefix, const std::string& ext) {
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
  const std::string shownDir = shownHostPath(dir);
  HostFolder folder;
  std::optional<NewFile> file;
  std::vector<std::string> names;
  try {
    folder = HostFolder::open(dir);
    file.emplace(folder);
    file->write(bytes);
    file->sync();
  } catch (const HostError& e) {
    throw printerFault(e.error(), "printout folder " + shownDir);
  }
  try {
    names = folder.names();
  } catch (const HostError&) {
    // A folder that takes files but cannot be listed: numbers from 1.
  }
  // A name that another program took meanwhile is passed over.
  const std::string prefix = printoutPrefix(title);
  for (int n = highestNumber(names, prefix, ext) + 1;; ++n) {
    const std::string name = numberedName(prefix, n, ext);
    const std::string path = joinedHostPath(shownDir, name);
    try {
      if (file->addNew(name)) return path;
    } catch (const HostError& e) {
      throw printerFault(e.error(), "printout " + path);
    }
  }
}

std::string renderPrinterPdf(const std::vector<std::string>& jobs, PageSize page) {
  std::string pdf;
  PrinterPdfWriter writer([&](std::string_view bytes) { pdf.append(bytes); }, page);
  for (const std::string& job : jobs) writer.addJob(job);
  writer.finish();
  return pdf;
}

std::unique_ptr<Printer> makeDirPrinter(std::string dir) { return std::make_unique<DirPrinter>(std::move(dir)); }
std::unique_ptr<Printer> makePdfPrinter(std::string dir) { return std::make_unique<PdfPrinter>(std::move(dir)); }
std::unique_ptr<Printer> makeFilePrinter(std::string path) { return std::make_unique<FilePrinter>(std::move(path)); }

}  // namespace korvale
