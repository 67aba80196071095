#include "core/recovery.h"

#include "core/screen_kit.h"

namespace korvale {
namespace {

// What the printer said, as the fault names it ("printer lp:office (queue
// office is paused: ...)").
std::string whyNotPrinted(const Fault& fault) {
  std::string why = fault.place();
  if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 'a' + 'A');
  return why;
}

}  // namespace

void handleSharedFault(System& sys, const Fault& fault) {
  if (isPrinterFault(fault.code())) {
    msg::printerNotReady(sys);
    // The window says what to do; row 24 says what the printer said.
    noteOnRow24(sys, whyNotPrinted(fault));
    throw GoToMenu{sys.currentMenu()};
  }
  // Without the wait set up there is nowhere to continue: the error report.
  if (!sys.continueOrQuit) throw fault;
  if (fault.code() == errc::kFileNotFound) msg::notFound(sys, sys.run.chosenName);
  throw GoToMenu{sys.continueOrQuit(sys)};
}

}  // namespace korvale
