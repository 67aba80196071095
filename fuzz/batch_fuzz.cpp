// Fuzz target for the whole batch path of `korvale plan` and `korvale form`:
// an exercise file is read, its flight plan computed, and the flight-plan
// printout and the blank form printed and turned into UTF-8 text. Any bytes
// are refused or go all the way; the printouts keep to 80 columns and their
// text holds no control character but line ends and form feeds.
#include "fuzz/fuzz_support.h"
#include "navcalc/flight_plan.h"
#include "output/printouts.h"
#include "host/printer_sinks.h"
#include "platform/line_printer.h"
#include "formats/exercise_file.h"

namespace {

using korvale::fuzz::check;

// Every line between CR LF ends holds at most 80 characters.
void checkLines(const std::string& printerBytes) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = printerBytes.find("\r\n", start);
    std::size_t length = (end == std::string::npos ? printerBytes.size() : end) - start;
    std::string_view line(printerBytes.data() + start, length);
    if (!line.empty() && line.front() == '\f') line.remove_prefix(1);
    check(line.size() <= static_cast<std::size_t>(korvale::LinePrinter::kWidth));
    if (end == std::string::npos) return;
    start = end + 2;
  }
}

void checkText(const std::string& text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    check(b >= 32 || c == '\n' || c == '\f');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  Exercise ex;
  try {
    readNavexFile(fuzz::bytesOf(data, size), "fuzz", ex);
  } catch (const Fault& f) {
    fuzz::checkRefusal(f);
    return 0;
  }
  if (planProblem(ex)) return 0;
  computePlan(ex);
  for (int leg = 1; leg <= ex.legs(); ++leg) {
    const auto k = static_cast<std::size_t>(leg);
    check(ex.legTrackText[k].size() == 3);
    check(ex.legHeadingText[k].size() == 3);
  }
  for (bool form : {false, true}) {
    fuzz::JobBuffer job;
    LinePrinter printer(job);
    if (form) {
      writeBlankFormPrintout(printer, ex);
    } else {
      writeFlightPlanPrintout(printer, ex);
    }
    check(!job.bytes.empty());
    checkLines(job.bytes);
    checkText(printerBytesToText(job.bytes));
  }
  return 0;
}
