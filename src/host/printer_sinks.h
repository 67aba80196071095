#pragma once
// The printer sinks behind makePrinter, and the helpers they share with the
// batch commands: the printer byte stream as UTF-8 text, numbered printout
// files written atomically, and the PDF page renderer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/fault.h"

namespace korvale {

// CP437 printer bytes as UTF-8 text: CR LF becomes LF, form feeds stay, and
// every other control byte (Esc, a lone CR or LF ...) shows as its CP437
// glyph, so that the text is safe to show on a terminal.
std::string printerBytesToText(std::string_view bytes);

// A printer that cannot take its bytes: a full disk (or a file at its size
// limit) is a printer out of paper, everything else an I/O fault of the
// printer; the host's words for the error follow the place.
Fault printerFault(int error, const std::string& place);

// A printer that collects a job's bytes and hands the whole printout over
// at finishJob; an empty job hands nothing over, and its receipt is empty.
class JobPrinter : public Printer {
 public:
  void send(std::string_view bytes) override { job_.append(bytes); }
  void finishJob() override;
  void abandonJob() override { job_.clear(); }
  std::string lastJobReceipt() const override { return receipt_; }

 protected:
  // Hands the printout over; returns where it went.
  virtual std::string deliver(const std::string& job) = 0;

 private:
  std::string job_;
  std::string receipt_;
};

// dir:DIR — each printout as UTF-8 text in its own file DIR/TITLE-NNNN.txt.
std::unique_ptr<Printer> makeDirPrinter(std::string dir);
// pdf:DIR — each printout as a PDF in DIR/TITLE-NNNN.pdf.
std::unique_ptr<Printer> makePdfPrinter(std::string dir);
// file:PATH — the exact printer byte stream, appended to PATH.
std::unique_ptr<Printer> makeFilePrinter(std::string path);

// lp[:QUEUE] — each printout one job of the print service (CUPS), checked
// before and followed after: a raw queue gets the exact printer bytes, any
// other queue a PDF on its default paper (A4 or Letter).
struct LpSettings {
  std::string queue;       // empty: the default destination
  int followMs = 10000;    // a job still pending or printing then counts as accepted
};
std::unique_ptr<Printer> makeLpPrinter(LpSettings settings);

// The name part of a printout file: the job's title with every character a
// file name cannot keep made "_" (fileNameCharacter: "#" and blanks stay,
// as in the data files' names), cut to 40 bytes; "korvale" when untitled.
std::string printoutPrefix(std::string_view title);
// The highest NNNN of the names PREFIX-NNNN.EXT among `names` (0: none).
int highestNumber(const std::vector<std::string>& names, const std::string& prefix, const std::string& ext);

// Writes `bytes` to DIR/TITLE-NNNN.EXT under the next free number for that
// title (after the highest one there), creating DIR when needed; the file
// appears whole or not at all. Returns its path. The title is the job's
// ("NAVEX07-plan") made safe by printoutPrefix. Faults carry printer codes.
std::string writeNumberedPrintout(const std::string& dir, const std::string& ext, std::string_view bytes,
                                  std::string_view title = {});

// A portrait page, in points.
struct PageSize {
  double widthPt, heightPt;
};
inline constexpr PageSize kA4{595.276, 841.890};
inline constexpr PageSize kLetter{612.0, 792.0};

// Printer jobs (CP437 byte streams) as one PDF: 80 columns across the page in
// a monospaced font, a new page at every form feed (and when a page is full);
// a final form feed ends the last page. The PDF goes to `write` piece by
// piece as the jobs are added. Throws a Fault with a printer code when no
// such font is installed or the writer fails; an exception of `write` comes
// through as it is. A writer not finished writes nothing more.
class PrinterPdfWriter {
 public:
  explicit PrinterPdfWriter(std::function<void(std::string_view)> write, PageSize page = kA4);
  ~PrinterPdfWriter();
  PrinterPdfWriter(const PrinterPdfWriter&) = delete;
  PrinterPdfWriter& operator=(const PrinterPdfWriter&) = delete;
  void addJob(std::string_view job);
  void finish();

 private:
  struct Document;
  std::unique_ptr<Document> document_;
};

// The same for jobs at hand, as one PDF in memory.
std::string renderPrinterPdf(const std::vector<std::string>& jobs, PageSize page = kA4);

// How the print service's requests learn that the program is to end (a
// terminating signal on the screen): while one of these lives, a request
// under way gives up within a fraction of a second once `endRequested`
// gives nonzero, instead of waiting out its time limit.
class PrintStopCheck {
 public:
  explicit PrintStopCheck(std::function<int()> endRequested);
  ~PrintStopCheck();
  PrintStopCheck(const PrintStopCheck&) = delete;
  PrintStopCheck& operator=(const PrintStopCheck&) = delete;
};
// Nonzero when the program is to end (see PrintStopCheck).
int printStopRequested();

}  // namespace korvale
