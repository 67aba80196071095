/*
 * Draws the flight-plan table and decides whether it is only shown or also used for marking.
 * showPlanTable makes its checks before anything is drawn, then hands over to the editor in
 * marking mode. Rows come from planTableLegRow, two per leg: the leg itself and the rule beneath
 * it.
 */
#include "grading/plan_table.h"

#include <algorithm>

#include "grading/grading_messages.h"
#include "navcalc/flight_plan.h"
#include "core/numbers.h"
#include "core/plan_layout.h"
#include "core/recovery.h"
#include "core/screen_kit.h"

namespace korvale {

int planTableLegs(const Exercise& ex) { return std::min(ex.legs(), kPlanTableLegs); }

bool markableWhole(const Exercise& ex) { return ex.legs() <= kPlanTableLegs; }

void drawPlanTable(System& sys) {
  using namespace ruledTable;
  const Exercise& ex = sys.ex;
  auto& s = sys.io.screen;
  drawBackground(sys);
  sys.setNormalColours();

  s.printAt(3, 12, titleText(ex));
  s.printAt(3, 32, "WIND " + windText(ex));
  s.printAt(3, 60, "TAS " + printedNumber(ex.tas));

  s.locate(5, 1);
  printFramedHalfBlockRule(sys);
  s.locate(6, 1);
  printLine(s, headingRow());
  s.locate(7, 1);
  printFramedHalfBlockRule(sys);

  const int legs = planTableLegs(ex);
  for (int i = 1; i <= legs; ++i) {
    const int row = planTableLegRow(i);
    s.locate(row, 1);
    printLine(s, legRow(ex, i, ScheduleBox::Shaded));
    s.locate(row + 1, 1);
    if (i < legs) {
      printColumnRule(sys);
    } else {
      // The last leg closes the table: with 5 legs it stands on row 16 and this rule on row 17.
      printHalfBlockRule(sys);
    }
  }
}

void showPlanTable(System& sys) {
  withSharedRecovery(sys, [&] {
    if (!sys.ex.inMemory() || sys.ex.legs() == 0) msg::noExerciseInMemory(sys);
    requireComputedPlan(sys);
    const bool marking = sys.run.currentFunction == MenuFunction::FpPen;
    // Marking only some legs would give a report that looks whole.
    if (marking && !markableWhole(sys.ex)) msg::tooManyLegsToMark(sys);
    drawPlanTable(sys);
    // Does not come back: marking ends by throwing to the main menu, out through the recovery
    // wrapper.
    if (marking) editStudentPlan(sys);
  });
}

}  // namespace korvale
