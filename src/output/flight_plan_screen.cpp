// The flight-plan screen: the title box, the wind and times, one line per
// leg and per procedure turn, the total distance and the landing time. The
// lines are printed one after the other, so a plan of more than twelve
// table lines scrolls the text area up and ends with the total on row 24.
#include "output/flight_plan_screen.h"

#include "shell/numbers.h"
#include "shell/screen_kit.h"

namespace korvale {
namespace {

// Prints at a column of the cursor's row.
void at(TextScreen& s, int column, const std::string& text) {
  s.locate(s.row(), column);
  s.print(text);
}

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
  at(s, 35, " NAVEX " + ex.navexIdent);
  at(s, 78, "*");
  s.newLine();
  at(s, 2, stars);
  s.newLine();
  at(s, 1, " WIND   " + printedNumber(ex.windDirection) + "/" + printedNumber(ex.windSpeed) + " KTS");
  at(s, 47, "TAKE OFF");
  at(s, 60, ex.takeOffTime);
  s.newLine();
  at(s, 1, " TAS          " + printedNumber(ex.tas) + " KTS");
  at(s, 47, "PASS START");
  at(s, 60, ex.passStartTime);
  s.newLine();
  s.newLine();
  at(s, 5, "LEG");
  at(s, 14, "DIST");
  at(s, 23, "TT");
  at(s, 32, "TH");
  at(s, 41, "GS");
  at(s, 47, "LEG TIME");
  at(s, 57, "TIME SCHEDULE");
  s.newLine();
  at(s, 2, std::string(77, '-'));
  s.newLine();
  s.newLine();

  for (int i = 1; i <= legs; ++i) {
    auto k = static_cast<std::size_t>(i);
    if (doubleSpaced) s.newLine();
    if (ex.legProcedureTurn[k] == 1) {
      at(s, 16, "P R O C E D U R E   T U R N");
      at(s, 49, "01:00");
      s.newLine();
      if (doubleSpaced) s.newLine();
    }
    at(s, 5, printedNumber(static_cast<float>(i)));
    at(s, 14, formatPattern(ex.legDistance[k], "##.#"));
    at(s, 22, ex.legTrackText[k]);
    at(s, 31, ex.legHeadingText[k]);
    at(s, 39, formatPattern(ex.legGroundSpeed[k], "###.#"));
    at(s, 49, ex.legTimeText[k]);
    at(s, 60, ex.scheduleTime[k]);
    s.newLine();
  }
  s.newLine();
  at(s, 13, formatPattern(ex.totalDistance, "###.#"));
  at(s, 20, "N.m. TOTAL DISTANCE");
  at(s, 44, "EST LANDINGTIME");
  at(s, 60, ex.landingTime);
}

}  // namespace korvale
