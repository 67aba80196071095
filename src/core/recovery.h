#pragma once
// Error recoveries. A recovery is a scoped handler: it runs an operation and
// decides where to continue when a Fault escapes from it; it is disarmed
// when the operation ends. Faults outside every recovery end the program
// with the error report.
#include <utility>

#include "platform/fault.h"
#include "core/system.h"

namespace korvale {

// What the shared recovery does with a fault: the printer window and the menu
// of the current mode for printer faults; the not-found window for 53; and
// for 53 and every other code the continue-or-quit wait. Never returns.
[[noreturn]] void handleSharedFault(System& sys, const Fault& fault);

// Runs `operation` under the shared recovery.
template <typename Operation>
void withSharedRecovery(System& sys, Operation&& operation) {
  Recovery before = sys.run.recovery;
  sys.run.recovery = Recovery::Shared;
  try {
    std::forward<Operation>(operation)();
  } catch (const Fault& fault) {
    sys.run.recovery = before;
    handleSharedFault(sys, fault);
  } catch (...) {
    sys.run.recovery = before;
    throw;
  }
  sys.run.recovery = before;
}

}  // namespace korvale
