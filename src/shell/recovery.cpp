/*
 * Printer faults show their window and jump to the current menu; other faults lead to the
 * continue-or-quit wait.
 */
#include "shell/recovery.h"

#include "shell/procedures.h"
#include "shell/screen_kit.h"

namespace korvale {

void handleSharedFault(System& sys, const Fault& fault) {
  if (isPrinterFault(fault.code())) {
    msg::printerNotReady(sys);
    throw GoToMenu{sys.currentMenu()};
  }
  if (fault.code() == errc::kFileNotFound) msg::notFound(sys, sys.run.chosenName);
  continueOrQuit(sys);
}

}  // namespace korvale
