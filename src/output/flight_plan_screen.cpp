// The flight-plan screen: the title box, the wind and times, one line per
// leg and per procedure turn, the total distance and the landing time. The
// lines are printed one after the other, so a plan of more than twelve
// table lines scrolls the text area up and ends with the total on row 24.
// Each line is printed with tab positions: blanks stand between its texts,
// so the background (its rule on row 23) never shows through a line.
#include "output/flight_plan_screen.h"

#include "core/numbers.h"
#include "core/plan_layout.h"
#include "core/screen_kit.h"

namespace korvale {
namespace {

// Prints at a column of the cursor's row, blanks from the cursor up to it.
void at(TextScreen& s, int column, const std::string& text) { printTabbedLine(s, {{column, text}}); }

}  // namespace

void showFlightPlan(System& sys) {
  const Exercise& ex = sys.ex;
  auto& s = sys.io.screen;
  drawBackground(sys);
  sys.setNormalColours();

  const int legs = ex.legs();
  int turnCount = 0;
  for (int i = 1; i <= legs; ++i)
    if (ex.legProcedureTurn[static_cast<std::size_t>(i)] == 1) ++turnCount;
  const bool doubleSpaced = turnCount + legs < 6;

  const std::string stars(77, '*');
  at(s, 2, stars);
  s.newLine();
  at(s, 2, "*");
  at(s, kTitleColumn, titleText(ex));
  at(s, 78, "*");
  s.newLine();
  at(s, 2, stars);
  s.newLine();
  at(s, 1, " WIND   " + windText(ex));
  at(s, plainPlan::kTimeLabelColumn, "TAKE OFF");
  at(s, plainPlan::kTimeColumn, ex.takeOffTime);
  s.newLine();
  at(s, 1, " TAS          " + printedNumber(ex.tas) + " KTS");
  at(s, plainPlan::kTimeLabelColumn, "PASS START");
  at(s, plainPlan::kTimeColumn, ex.passStartTime);
  s.newLine();
  s.newLine();
  printTabbedLine(s, plainPlan::headingLine());
  s.newLine();
  at(s, 2, std::string(77, '-'));
  s.newLine();
  s.newLine();

  for (int i = 1; i <= legs; ++i) {
    auto k = static_cast<std::size_t>(i);
    if (doubleSpaced) s.newLine();
    if (ex.legProcedureTurn[k] == 1) {
      printTabbedLine(s, plainPlan::turnLine());
      s.newLine();
      if (doubleSpaced) s.newLine();
    }
    printTabbedLine(s, plainPlan::legLine(ex, i));
    s.newLine();
  }
  s.newLine();
  printTabbedLine(s, plainPlan::totalLine(ex));
}

}  // namespace korvale
