// Printer jobs as PDF, through the PDF module: the program maps fontconfig and
// FreeType only when it makes a PDF.
#include <exception>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "host/posix/print_modules.h"
#include "host/printer_sinks.h"

namespace korvale {
namespace {

struct PdfSink {
  std::string pdf;
  bool failed = false;
};

void appendPdf(void* sink, const char* data, std::size_t size) {
  auto* out = static_cast<PdfSink*>(sink);
  if (out->failed) return;
  try {
    out->pdf.append(data, size);
  } catch (const std::exception&) {
    out->failed = true;  // no exception may cross the module's C code
  }
}

}  // namespace

std::string renderPrinterPdf(const std::vector<std::string>& jobs, PageSize page) {
  const KorvalePdfModule& renderer = pdfModule();
  std::vector<KorvaleBytes> views;
  views.reserve(jobs.size());
  for (const std::string& job : jobs) views.push_back({job.data(), job.size()});
  PdfSink sink;
  char message[512] = "";
  const int status =
      renderer.render(views.data(), views.size(), page.widthPt, page.heightPt, appendPdf, &sink, message, sizeof message);
  if (status == KORVALE_MODULE_NO_FONT)
    throw Fault(errc::kDeviceFault, std::string("PDF printout (") + message + ")",
                "Install a monospaced font with box-drawing characters, for example fonts-dejavu-core.");
  if (status != KORVALE_MODULE_OK) throw Fault(errc::kDeviceFault, std::string("PDF printout (") + message + ")");
  if (sink.failed) throw Fault(errc::kDeviceFault, "PDF printout (out of memory)");
  return std::move(sink.pdf);
}

}  // namespace korvale
