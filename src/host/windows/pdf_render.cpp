// Printer jobs as PDF on Windows: the PDF writer is linked in, with the font
// shipped beside korvale.exe (or one of the system's fonts).
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/host_devices.h"
#include "host/printer_sinks.h"
#include "host/windows/win32.h"
#include "pdf/printer_pdf.h"
#include "platform/fault.h"

namespace korvale {
namespace {

// A font file is far larger than an exercise file; no font is this large.
constexpr std::size_t kMaxFontBytes = 32u << 20;

std::string programDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    // A path that does not fit is cut and the full buffer size returned, so only a smaller result
    // is whole; otherwise the buffer doubles, from 260 to 520 and so on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "." : narrow(path.substr(0, slash));
}

std::string environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = ::GetEnvironmentVariableW(name, value, 1024);
  // For a value that does not fit, the call returns the size needed, so anything longer than 1023
  // characters counts as unset.
  return n > 0 && n < 1024 ? narrow(std::wstring_view(value, n)) : std::string();
}

// The font of the printouts, checked once: KORVALE_FONT, else DejaVu Sans
// Mono beside the program, else in the system's fonts, else Consolas.
const pdf::PrintoutFont& printoutFont() {
  // Only success is kept: after a failure the pointer is still empty, and the next printout
  // searches again.
  static std::unique_ptr<pdf::PrintoutFont> font;
  if (font) return *font;
  std::vector<std::string> candidates;
  if (std::string named = environment(L"KORVALE_FONT"); !named.empty()) {
    // A font named by the user is the only candidate; if it fails, no other font is quietly used
    // in its place.
    candidates.push_back(named);
  } else {
    candidates.push_back(programDirectory() + "\\DejaVuSansMono.ttf");
    const std::string windows = environment(L"WINDIR");
    if (!windows.empty()) {
      candidates.push_back(windows + "\\Fonts\\DejaVuSansMono.ttf");
      candidates.push_back(windows + "\\Fonts\\consola.ttf");
    }
  }
  std::string why;
  for (const std::string& file : candidates) {
    try {
      font = std::make_unique<pdf::PrintoutFont>(readHostFile(file, kMaxFontBytes));
      return *font;
    } catch (const Fault& f) {
      // A missing file is noted only when nothing else has been, so a more telling reason
      // survives: if the first font is unreadable and the others are missing, the message names
      // the first.
      if (why.empty() || f.code() != errc::kFileNotFound)
        why = file + (f.code() == errc::kFileNotFound ? " is not there" : ": " + f.hint());
    } catch (const pdf::FontError& e) {
      why = file + ": " + e.what();
    }
  }
  throw Fault(errc::kDeviceFault, "PDF printout (no font: " + why + ")",
              "Put DejaVuSansMono.ttf beside korvale.exe (it comes with korvale), or name a monospaced font "
              "with box-drawing characters in KORVALE_FONT.");
}

// Lets the PDF writer, which expects a PdfSink, hand its bytes to a plain callback.
class FunctionSink : public pdf::PdfSink {
 public:
  explicit FunctionSink(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
  void write(std::string_view bytes) override { write_(bytes); }

 private:
  std::function<void(std::string_view)> write_;
};

}  // namespace

// The sink is declared first and so destroyed last, because pdf is built on a reference to it. An
// empty pdf marks a document that has ended.
struct PrinterPdfWriter::Document {
  std::unique_ptr<FunctionSink> sink;
  std::unique_ptr<pdf::PrinterPdf> pdf;
};

PrinterPdfWriter::PrinterPdfWriter(std::function<void(std::string_view)> write, PageSize page)
    : document_(std::make_unique<Document>()) {
  // Loaded before anything else, so a missing font throws before a document exists. The reference
  // stays good because the font is static.
  const pdf::PrintoutFont& font = printoutFont();
  document_->sink = std::make_unique<FunctionSink>(std::move(write));
  try {
    document_->pdf = std::make_unique<pdf::PrinterPdf>(font, page.widthPt, page.heightPt, *document_->sink);
  } catch (const pdf::FontError& e) {
    throw Fault(errc::kDeviceFault, std::string("PDF printout (") + e.what() + ")");
  }
}

PrinterPdfWriter::~PrinterPdfWriter() = default;

void PrinterPdfWriter::addJob(std::string_view job) {
  if (!document_->pdf) throw Fault(errc::kDeviceFault, "PDF printout (already ended)");
  document_->pdf->addJob(job);
}

void PrinterPdfWriter::finish() {
  if (!document_->pdf) throw Fault(errc::kDeviceFault, "PDF printout (already ended)");
  // Moved out before finishing, so the document counts as ended even if finish() throws, and later
  // calls to addJob() or finish() get the Fault above.
  std::unique_ptr<pdf::PrinterPdf> pdf = std::move(document_->pdf);
  pdf->finish();
}

}  // namespace korvale
