// Fuzz target for the interpolation list file IPEXLST.TMP: any bytes are
// read or refused with a file fault; a list that is read prints as the
// answer sheet, in every page-end mode.
#include "fuzz/fuzz_support.h"
#include "ipex/answer_sheet.h"
#include "ipex/interpolation.h"
#include "platform/line_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  InterpolationList list;
  try {
    list = readInterpolationListFile(fuzz::bytesOf(data, size), "fuzz");
  } catch (const Fault& f) {
    fuzz::checkRefusal(f);
    return 0;
  }
  for (const char* mode : {"T", "A", "X"}) {
    Settings settings;
    settings.pageFeedMode = mode;
    fuzz::JobBuffer job;
    LinePrinter printer(job);
    float currentRow = 0;
    writeInterpolationPrintout(printer, list, settings, currentRow);
    fuzz::check(!job.bytes.empty());
  }
  return 0;
}
