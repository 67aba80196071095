/*
 * Shows a two-line warning when an exercise has more legs than the table can hold, then throws to
 * the main menu, so callers never resume.
 */
#include "grading/grading_messages.h"

#include <string>

#include "grading/plan_table.h"

namespace korvale::msg {

void tooManyLegsToMark(System& sys) {
  const Exercise& ex = sys.ex;
  showMessage(sys, MessageStyle::Warning, kDefaultMessagePosition,
              {kindText(sys.run.exerciseKind) + ex.navexIdent + " HAS " + std::to_string(ex.legs()) + " LEGS",
               "FP.PEN MARKS NOT MORE THAN " + std::to_string(kPlanTableLegs) + " LEGS"});
  throw GoToMenu{Menu::Main};
}

}  // namespace korvale::msg
