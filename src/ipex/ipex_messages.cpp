/*
 * Shows the notices for computing and printing; the printing text is built from the current
 * exercise kind and ident at each call.
 */
#include "ipex/ipex_messages.h"

namespace korvale::msg {

void calculatingPassingTimes(System& sys) {
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition, {"CALCULATING"});
}

void printingAnswerSheet(System& sys) {
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition,
              {"PRINTING " + kindText(sys.run.exerciseKind) + sys.ex.navexIdent});
}

}  // namespace korvale::msg
