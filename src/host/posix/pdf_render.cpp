// Printer jobs as PDF, through the PDF module: the program maps fontconfig
// only when it makes a PDF.
#include <exception>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "host/posix/print_modules.h"
#include "host/printer_sinks.h"

namespace korvale {
namespace {

// Output bytes from the module's C code: an exception is kept here and
// thrown again once the module has returned.
struct WriteTarget {
  std::function<void(std::string_view)> write;
  std::exception_ptr failure;
};

// Once a write has failed, later bytes are dropped: the callback returns nothing that could stop
// the module, and `write` must not get bytes that follow a gap.
void appendPdf(void* sink, const char* data, std::size_t size) {
  auto* target = static_cast<WriteTarget*>(sink);
  if (target->failure) return;
  try {
    target->write(std::string_view(data, size));
  } catch (...) {
    target->failure = std::current_exception();
  }
}

[[noreturn]] void throwModuleFault(int status, const char* message) {
  // The font hint goes only with this status; another failure carries the module's message alone.
  if (status == KORVALE_MODULE_NO_FONT)
    throw Fault(errc::kDeviceFault, std::string("PDF printout (") + message + ")",
                "Install a monospaced font with box-drawing characters, for example fonts-dejavu-core.");
  throw Fault(errc::kDeviceFault, std::string("PDF printout (") + message + ")");
}

}  // namespace

// Held through document_, so `target` keeps the address given to begin for as long as the module
// may write to it.
struct PrinterPdfWriter::Document {
  const KorvalePdfModule* module = nullptr;
  KorvalePdfDocument* handle = nullptr;
  WriteTarget target;

  // A kept exception goes before the status, even KORVALE_MODULE_OK, so the caller sees the
  // write's own error. It is not cleared: later checks throw it again.
  void check(int status, const char* message) {
    if (target.failure) std::rethrow_exception(target.failure);
    if (status != KORVALE_MODULE_OK) throwModuleFault(status, message);
  }
};

PrinterPdfWriter::PrinterPdfWriter(std::function<void(std::string_view)> write, PageSize page)
    : document_(std::make_unique<Document>()) {
  document_->module = &pdfModule();
  // Set before begin, which gets the target's address and may call appendPdf at once.
  document_->target.write = std::move(write);
  char message[512] = "";
  const std::string font = pdfFontFile();
  const int status = document_->module->begin(font.c_str(), page.widthPt, page.heightPt, appendPdf,
                                              &document_->target, &document_->handle, message, sizeof message);
  if (status != KORVALE_MODULE_OK) document_->handle = nullptr;
  document_->check(status, message);
}

PrinterPdfWriter::~PrinterPdfWriter() {
  // Only a document that finish() has not taken still has a handle here.
  if (document_ && document_->handle) document_->module->discard(document_->handle);
}

void PrinterPdfWriter::addJob(std::string_view job) {
  if (!document_->handle) throw Fault(errc::kDeviceFault, "PDF printout (already ended)");
  char message[512] = "";
  document_->check(document_->module->addJob(document_->handle, {job.data(), job.size()}, message, sizeof message),
                   message);
}

void PrinterPdfWriter::finish() {
  if (!document_->handle) throw Fault(errc::kDeviceFault, "PDF printout (already ended)");
  char message[512] = "";
  // The copy lets the member be cleared before the call, so when check throws, the destructor does
  // not discard a freed document.
  KorvalePdfDocument* handle = document_->handle;
  document_->handle = nullptr;  // finish frees it, whatever it answers
  document_->check(document_->module->finish(handle, message, sizeof message), message);
}

}  // namespace korvale
