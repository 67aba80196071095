/*
 * Runs showPlanTable against a test harness and compares the screen it leaves with rows built by
 * hand. Expected rows are written in UTF-8 and turned into CP437 by rowWith, so columns count
 * screen cells, not source bytes. Each test fills the exercise first, and where it alters legs it
 * calls computePlan again before showing the table. The last tests cover the ways out other than a
 * plain return: refusal, marking mode and too many legs.
 */
#include "grading/plan_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entry/auto_exercise.h"
#include "navcalc/flight_plan.h"
#include "platform/cp437.h"
#include "core/numbers.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// An 80-column row (CP437) with the given texts (UTF-8) at their columns.
std::string rowWith(const std::vector<std::pair<int, std::string>>& texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) {
    std::string cp = toCp437(text);
    // Columns count from 1, so {12, " NAVEX 07"} fills string positions 11 to 19. The length is
    // taken after conversion, when each character is one byte; a text running past column 80 would
    // lengthen the row and fail the comparison.
    row.replace(static_cast<std::size_t>(column - 1), cp.size(), cp);
  }
  return row;
}

const std::string kFramedRule = "▌" + [] {
  std::string s;
  for (int i = 0; i < 69; ++i) s += "▀";
  return s;
}() + "▐";
// 71 characters, like the frame: drawn from column 5, its crossings fall on columns 12, 20, 29, 38
// and 45, the double line on 57 and the right edge on 75, matching legRow.
const std::string kColumnRule = "▌──────┼───────┼────────┼────────┼──────┼───────────╫─────────────────▐";
const std::string kShading = "║▓▓▓▓▓▓:▓▓▓▓:▓▓▓▓▓▐";

std::string halfBlocks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "▀";
  return s;
}

// An empty track leaves the cell at column 23 blank, which is how a leg looks when the student has
// to find the track.
std::string legRow(int leg, const std::string& distance, const std::string& track) {
  std::vector<std::pair<int, std::string>> t = {{5, "▌"},  {8, " " + std::to_string(leg)}, {12, "│"},
                                                {14, distance}, {20, "│"}, {29, "│"}, {38, "│"},
                                                {45, "│"}, {51, ":"}, {57, kShading}};
  if (!track.empty()) t.push_back({23, track});
  return rowWith(t);
}

// Compares the raw CP437 bytes; the UTF-8 forms serve only to make a failure readable.
void expectRow(Harness& h, int r, const std::string& expected) {
  EXPECT_EQ(h.screen().rowText(r), expected)
      << "row " << r << "\n got: [" << h.row(r) << "]\nwant: [" << cp437ToUtf8(expected, true) << "]";
}

void loadWorkedExample(Exercise& ex) { ex = test::computedWorkedExample(); }

TEST(PlanTable, DrawsTheWorkedExampleWithoutTracks) {
  Harness h;
  loadWorkedExample(h.sys.ex);
  h.sys.run.currentFunction = MenuFunction::Auto;
  showPlanTable(h.sys);  // display mode returns

  expectRow(h, 3, rowWith({{12, " NAVEX 07"}, {32, "WIND  270 / 20  KTS"}, {60, "TAS  100 "}}));
  expectRow(h, 4, std::string(80, ' '));
  expectRow(h, 5, rowWith({{5, kFramedRule}}));
  expectRow(h, 6, rowWith({{5, "▌"}, {8, "LEG"}, {14, "DIST"}, {24, "TT"}, {33, "TH"}, {41, "GS"},
                           {48, "LEG TIME"}, {60, "TIME SCHEDULE"}, {75, "▐"}}));
  expectRow(h, 7, rowWith({{5, kFramedRule}}));
  expectRow(h, 8, legRow(1, "13.5", ""));
  expectRow(h, 9, rowWith({{5, kColumnRule}}));
  expectRow(h, 10, legRow(2, "20.0", ""));
  expectRow(h, 11, rowWith({{5, kColumnRule}}));
  expectRow(h, 12, legRow(3, "10.8", ""));
  // The closing edge takes the row after the last leg, where a column rule would otherwise stand.
  expectRow(h, 13, rowWith({{5, halfBlocks(71)}}));
  expectRow(h, 14, std::string(80, ' '));
  // in the normal colours
  EXPECT_EQ(h.screen().attrAt(8, 58), makeAttribute(colour(h.sys.settings.normalForeground),
                                                    colour(h.sys.settings.normalBackground)));
  EXPECT_EQ(h.sys.run.recovery, Recovery::None);  // the shared recovery is disarmed again
}

TEST(PlanTable, HashIdentGivesTheTracksAndEightLegsEndOnRow23) {
  Harness h;
  // an AUTO exercise of 8 legs from a fixed sequence of draws
  std::vector<double> r = {0.9, 0.5, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.3, 0.7,
                           0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.45, 0.5};
  std::size_t next = 0;
  // Hands out the draws in order with no bounds check, so the length draws must come before the
  // track draws.
  RandomDraw draw = [&] { return r[next++]; };
  drawAutoLegLengths(h.sys.ex, draw);
  h.sys.ex.tas = 90;
  drawAutoTracksAndWind(h.sys.ex, draw);
  // Exactly 21 draws must be used; a change in how many either function takes would shift the
  // later values.
  ASSERT_EQ(next, r.size());
  ASSERT_EQ(h.sys.ex.legCount, 8);
  computePlan(h.sys.ex);
  showPlanTable(h.sys);

  const Exercise& ex = h.sys.ex;
  for (int i = 1; i <= 8; ++i) {
    // The leg arrays are read from index 1, so leg 1 is not in slot 0.
    auto k = static_cast<std::size_t>(i);
    SCOPED_TRACE(i);
    std::string distance = formatPattern(ex.legDistance[k], "##.#");
    // Leg 1 lands on row 8 and leg 8 on row 22, with rules on the odd rows 9 to 21 between them.
    expectRow(h, 6 + 2 * i, legRow(i, distance, ex.legTrackText[k]));
    if (i < 8) expectRow(h, 7 + 2 * i, rowWith({{5, kColumnRule}}));
  }
  EXPECT_EQ(h.rowPart(8, 23, 25), "108");  // floor(360 * 0.3) = 108
  EXPECT_EQ(h.rowPart(23, 5, 75), halfBlocks(71));  // the background shows on either side
  EXPECT_EQ(h.rowPart(3, 12, 20), " NAVEX ##");
}

TEST(PlanTable, OneLegHasNoSeparatorRow) {
  Harness h;
  loadWorkedExample(h.sys.ex);
  h.sys.ex.legCount = 1;
  computePlan(h.sys.ex);
  showPlanTable(h.sys);
  expectRow(h, 8, legRow(1, "13.5", ""));
  expectRow(h, 9, rowWith({{5, halfBlocks(71)}}));
  expectRow(h, 10, std::string(80, ' '));
}

TEST(PlanTable, RefusesWithoutAnExercise) {
  struct Case {
    const char* ident;
    float legCount;
  } cases[] = {{"", 3}, {"07", 0}, {"07", -2}};
  for (const auto& c : cases) {
    // A fresh harness per case keeps one case's message from satisfying the next.
    Harness h;
    loadWorkedExample(h.sys.ex);
    h.sys.ex.navexIdent = c.ident;
    h.sys.ex.legCount = c.legCount;
    h.sys.run.currentFunction = MenuFunction::FpPen;
    try {
      showPlanTable(h.sys);
      ADD_FAILURE() << "no refusal";
    } catch (const GoToMenu& jump) {
      EXPECT_EQ(jump.menu, Menu::Main);
    }
    EXPECT_NE(h.row(11).find("NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"), std::string::npos);
    EXPECT_EQ(h.row(6).find("TIME SCHEDULE"), std::string::npos);  // nothing drawn
  }
}

TEST(PlanTable, MarkingModeTakesOverAfterTheTable) {
  Harness h;
  loadWorkedExample(h.sys.ex);
  h.sys.run.currentFunction = MenuFunction::FpPen;
  // The keys are queued beforehand because showPlanTable reads them itself before it leaves by the
  // exception.
  h.keys("<Down><Down><Down>Y");  // below the last leg, confirmed
  EXPECT_THROW(showPlanTable(h.sys), GoToMenu);  // it never returns to its caller
}

TEST(PlanTable, MoreLegsThanTheTableHoldsStopAtEight) {
  Harness h;
  loadWorkedExample(h.sys.ex);
  h.sys.ex.legCount = 11;  // only from a file written elsewhere
  // The worked example fills three legs only, so the others need values before computePlan.
  for (std::size_t i = 4; i <= 11; ++i) {
    h.sys.ex.legTrack[i] = 90;
    h.sys.ex.legMapDistance[i] = 10;
  }
  computePlan(h.sys.ex);
  showPlanTable(h.sys);
  EXPECT_EQ(h.rowPart(23, 5, 75), halfBlocks(71));
  // A ninth leg would stand on row 6 + 2 * 9 = 24, so blank rows here show that drawing stopped at
  // eight.
  EXPECT_EQ(h.screen().rowText(24), std::string(80, ' '));
  EXPECT_EQ(h.screen().rowText(25), std::string(80, ' '));
}

}  // namespace
}  // namespace korvale
