#include "core/recovery.h"

#include "core/screen_kit.h"

namespace korvale {

void handleSharedFault(System& sys, const Fault& fault) {
  if (isPrinterFault(fault.code())) {
    msg::printerNotReady(sys);
    throw GoToMenu{sys.currentMenu()};
  }
  // Without the wait set up there is nowhere to continue: the error report.
  if (!sys.continueOrQuit) throw fault;
  if (fault.code() == errc::kFileNotFound) msg::notFound(sys, sys.run.chosenName);
  throw GoToMenu{sys.continueOrQuit(sys)};
}

}  // namespace korvale
