#include "grading/plan_table.h"

#include <algorithm>

#include "platform/cp437.h"
#include "shell/numbers.h"
#include "shell/recovery.h"
#include "shell/screen_kit.h"

namespace korvale {

void drawPlanTable(System& sys) {
  const Exercise& ex = sys.ex;
  auto& s = sys.io.screen;
  drawBackground(sys);
  sys.setNormalColours();

  s.printAt(3, 12, " NAVEX " + ex.navexIdent);
  s.printAt(3, 32, "WIND " + printedNumber(ex.windDirection) + "/" + printedNumber(ex.windSpeed) + " KTS");
  s.printAt(3, 60, "TAS " + printedNumber(ex.tas));

  s.locate(5, 1);
  printFramedHalfBlockRule(sys);
  s.printAt(6, 5, "▌"_cp);
  s.printAt(6, 8, "LEG");
  s.printAt(6, 14, "DIST");
  s.printAt(6, 24, "TT");
  s.printAt(6, 33, "TH");
  s.printAt(6, 41, "GS");
  s.printAt(6, 48, "LEG TIME");
  s.printAt(6, 60, "TIME SCHEDULE");
  s.printAt(6, 75, "▐"_cp);
  s.locate(7, 1);
  printFramedHalfBlockRule(sys);

  const bool tracksGiven = !ex.navexIdent.empty() && ex.navexIdent[0] == '#';
  const int legs = std::min(ex.legs(), kPlanTableLegs);
  for (int i = 1; i <= legs; ++i) {
    auto k = static_cast<std::size_t>(i);
    const int row = 6 + 2 * i;
    s.printAt(row, 5, "▌"_cp);
    s.printAt(row, 8, printedNumber(static_cast<float>(i)));
    s.printAt(row, 12, "│"_cp);
    s.printAt(row, 14, formatPattern(ex.legDistance[k], "##.#"));
    s.printAt(row, 20, "│"_cp);
    if (tracksGiven) s.printAt(row, 23, ex.legTrackText[k]);
    s.printAt(row, 29, "│"_cp);
    s.printAt(row, 38, "│"_cp);
    s.printAt(row, 45, "│"_cp);
    s.printAt(row, 51, ":");
    s.printAt(row, 57, "║▓▓▓▓▓▓:▓▓▓▓:▓▓▓▓▓▐"_cp);
    s.locate(row + 1, 1);
    if (i < legs) {
      printColumnRule(sys);
    } else {
      printHalfBlockRule(sys);
    }
  }
}

void showPlanTable(System& sys) {
  withSharedRecovery(sys, [&] {
    if (!sys.ex.inMemory() || sys.ex.legs() == 0) msg::noExerciseInMemory(sys);
    drawPlanTable(sys);
    if (sys.run.currentFunction == MenuFunction::FpPen) editStudentPlan(sys);
  });
}

// Marking mode is not built yet: back to the main menu.
void editStudentPlan(System& sys) {
  drawBackground(sys);
  throw GoToMenu{Menu::Main};
}

}  // namespace korvale
