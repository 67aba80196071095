// Printer jobs as PDF: the PDF writer linked into the program, in the
// host's printout font.
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/host_devices.h"
#include "host/printer_sinks.h"
#include "host/printout_font.h"
#include "pdf/printer_pdf.h"
#include "platform/fault.h"

namespace korvale {
namespace {

class FunctionSink : public pdf::PdfSink {
 public:
  explicit FunctionSink(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
  void write(std::string_view bytes) override { write_(bytes); }

 private:
  std::function<void(std::string_view)> write_;
};

// Runs a step of the PDF writer: its own failures become printer faults
// that say what failed; the sink's (a full disk) go on as they are.
template <typename Step>
void pdfStep(Step step) {
  try {
    step();
  } catch (const Fault&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw Fault(errc::kDeviceFault, "PDF printout (out of memory)");
  } catch (const pdf::FontError& e) {
    throw Fault(errc::kDeviceFault, std::string("PDF printout (") + e.what() + ")");
  } catch (const std::runtime_error& e) {
    throw Fault(errc::kDeviceFault, std::string("PDF printout (") + e.what() + ")");
  }
}

}  // namespace

std::string readPrintoutFont(const std::string& path, std::unique_ptr<pdf::PrintoutFont>& font) {
  try {
    font = std::make_unique<pdf::PrintoutFont>(readHostFile(path, kMaxFontBytes));
    return "";
  } catch (const Fault& f) {
    return f.hint().empty() ? "it cannot be read" : f.hint();
  } catch (const pdf::FontError& e) {
    return e.what();
  }
}

struct PrinterPdfWriter::Document {
  std::unique_ptr<FunctionSink> sink;
  std::unique_ptr<pdf::PrinterPdf> pdf;
};

PrinterPdfWriter::PrinterPdfWriter(std::function<void(std::string_view)> write, PageSize page)
    : document_(std::make_unique<Document>()) {
  const pdf::PrintoutFont& font = printoutFont();
  document_->sink = std::make_unique<FunctionSink>(std::move(write));
  pdfStep([&] { document_->pdf = std::make_unique<pdf::PrinterPdf>(font, page.widthPt, page.heightPt, *document_->sink); });
}

PrinterPdfWriter::~PrinterPdfWriter() = default;

void PrinterPdfWriter::addJob(std::string_view job) {
  if (!document_->pdf) throw Fault(errc::kDeviceFault, "PDF printout (already ended)");
  pdfStep([&] { document_->pdf->addJob(job); });
}

void PrinterPdfWriter::finish() {
  if (!document_->pdf) throw Fault(errc::kDeviceFault, "PDF printout (already ended)");
  std::unique_ptr<pdf::PrinterPdf> pdf = std::move(document_->pdf);
  pdfStep([&] { pdf->finish(); });
}

}  // namespace korvale
