#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "navcalc/flight_plan.h"
#include "output/flight_plan_screen.h"
#include "core/numbers.h"
#include "core/time_text.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::expectGolden;

using test::Leg;  // the length in NM here

// An exercise in NM (map scale 1), computed.
void load(Exercise& ex, const std::vector<Leg>& legs) {
  ex = test::exerciseWithLegs("07", 1, legs);
  computePlan(ex);
}

void loadWorkedExample(Exercise& ex) { ex = test::computedWorkedExample(); }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Rows as UTF-8 without trailing blanks, one line each.
std::string rows(Harness& h, int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) out += rtrim(h.row(r)) + "\n";
  return out;
}

int rowOf(Harness& h, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (h.row(r).find(text) != std::string::npos) return r;
  return -1;
}

TEST(FlightPlanScreen, WorkedExampleMatchesTheReference) {
  Harness h;
  loadWorkedExample(h.sys.ex);
  showFlightPlan(h.sys);
  // the whole text area, rows 1 to 24 (the soft-key row is not this screen's)
  expectGolden("flight_plan_worked_example.txt", rows(h, 1, 24));
  // the cursor stands after the last text of the total line
  EXPECT_EQ(h.screen().row(), 20);
  EXPECT_EQ(h.screen().column(), 68);
}

TEST(FlightPlanScreen, TitleAndColumns) {
  Harness h;
  load(h.sys.ex, {{90, 10}});
  h.sys.ex.windDirection = 270;
  h.sys.ex.windSpeed = 15;
  h.sys.ex.tas = 90;
  computePlan(h.sys.ex);
  showFlightPlan(h.sys);
  EXPECT_EQ(h.rowPart(5, 1, 22), " WIND    270 / 15  KTS");
  EXPECT_EQ(h.rowPart(6, 1, 22), " TAS           90  KTS");
  EXPECT_EQ(h.rowPart(3, 35, 43), " NAVEX 07");
  EXPECT_EQ(h.rowPart(3, 2, 2), "*");
  EXPECT_EQ(h.rowPart(3, 78, 78), "*");
  EXPECT_EQ(h.rowPart(2, 1, 80), " " + std::string(77, '*') + "  ");
  EXPECT_EQ(h.rowPart(9, 1, 80), " " + std::string(77, '-') + "  ");
  // one leg, double spaced: the leg on row 12, total on row 14
  EXPECT_EQ(h.rowPart(12, 5, 7), " 1 ");
  EXPECT_EQ(h.rowPart(12, 14, 17), "10.0");
  EXPECT_EQ(h.rowPart(12, 22, 24), "090");
  EXPECT_EQ(h.rowPart(12, 39, 43), "105.0");  // 90 kts with 15 kts behind
  EXPECT_EQ(h.rowPart(14, 13, 17), " 10.0");
}

// Where the lines of a plan stand, by its legs and turns.
TEST(FlightPlanScreen, LayoutBySpacingAndScrolling) {
  struct Case {
    const char* what;
    std::vector<Leg> legs;
    std::vector<int> legRows;   // row of each leg line
    std::vector<int> turnRows;  // rows of the procedure-turn lines
    int totalRow;
    int scrolledRows;  // how far the title box moved up
  };
  // alternating tracks 10 and 200: a procedure turn before every leg but the first
  std::vector<Leg> eightWithTurns;
  for (int i = 0; i < 8; ++i) eightWithTurns.push_back({i % 2 == 0 ? 10.0f : 200.0f, 10});
  std::vector<Leg> eightStraight(8, Leg{90, 10});
  const std::vector<Case> cases = {
      {"3 legs, no turns: double spacing", {{360, 10}, {90, 10}, {180, 10}}, {12, 14, 16}, {}, 18, 0},
      {"4 legs, 2 turns: single spacing",
       {{10, 10}, {200, 10}, {20, 10}, {30, 10}},
       {11, 13, 15, 16},
       {12, 14},
       18,
       0},
      {"5 legs, no turns: double spacing fills to row 20", std::vector<Leg>(5, Leg{90, 10}),
       {12, 14, 16, 18, 20}, {}, 22, 0},
      {"8 legs, no turns: 8 lines", eightStraight, {11, 12, 13, 14, 15, 16, 17, 18}, {}, 20, 0},
      {"8 legs, 7 turns: 15 lines scroll by 3",
       eightWithTurns,
       {8, 10, 12, 14, 16, 18, 20, 22},
       {9, 11, 13, 15, 17, 19, 21},
       24,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    load(h.sys.ex, c.legs);
    showFlightPlan(h.sys);
    for (std::size_t i = 0; i < c.legRows.size(); ++i) {
      const int r = c.legRows[i];
      EXPECT_EQ(h.rowPart(r, 5, 7), " " + std::to_string(i + 1) + " ") << "leg " << i + 1 << "\n" << h.screen().toUtf8();
      EXPECT_EQ(h.rowPart(r, 60, 67), h.sys.ex.scheduleTime[i + 1]);
    }
    for (int r : c.turnRows) {
      EXPECT_EQ(h.rowPart(r, 16, 42), "P R O C E D U R E   T U R N") << r;
      EXPECT_EQ(h.rowPart(r, 49, 53), "01:00");
    }
    EXPECT_EQ(rowOf(h, "P R O C E D U R E"), c.turnRows.empty() ? -1 : c.turnRows.front());
    EXPECT_EQ(h.rowPart(c.totalRow, 20, 38), "N.m. TOTAL DISTANCE");
    EXPECT_EQ(h.rowPart(c.totalRow, 44, 58), "EST LANDINGTIME");
    EXPECT_EQ(h.rowPart(c.totalRow, 60, 67), h.sys.ex.landingTime);
    EXPECT_EQ(rowOf(h, "TIME SCHEDULE"), 8 - c.scrolledRows);
    EXPECT_EQ(rowOf(h, " WIND "), 5 - c.scrolledRows);
    EXPECT_EQ(rowOf(h, "NAVEX"), c.scrolledRows >= 2 ? -1 : 3 - c.scrolledRows);
    EXPECT_EQ(h.screen().rowText(25), std::string(80, ' '));  // the soft-key row never scrolls
  }
}

// Single-spaced plans at the bottom of the text area: 11 table lines put the
// total line on the row of the background's rule, 13 scroll the screen by one.
TEST(FlightPlanScreen, LongPlansMatchTheReferences) {
  struct Case {
    const char* golden;
    std::vector<Leg> legs;
  } cases[] = {
      {"flight_plan_11_lines.txt",  // 8 legs, 3 procedure turns
       {{10, 12.5f}, {200, 8}, {210, 15.3f}, {30, 9.9f}, {40, 20}, {50, 6.4f}, {240, 11}, {250, 14.2f}}},
      {"flight_plan_13_lines.txt",  // 8 legs, 5 procedure turns
       {{10, 12.5f}, {200, 8}, {20, 15.3f}, {210, 9.9f}, {30, 20}, {40, 6.4f}, {230, 11}, {240, 14.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Harness h;
    load(h.sys.ex, c.legs);
    showFlightPlan(h.sys);
    expectGolden(c.golden, rows(h, 1, 24));
  }
}

TEST(FlightPlanScreen, LegOfHundredMilesDoesNotFitItsPattern) {
  Harness h;
  load(h.sys.ex, {{90, 100}, {90, 10}});
  showFlightPlan(h.sys);
  EXPECT_EQ(h.rowPart(12, 13, 21), " %100    ");
  EXPECT_EQ(h.rowPart(12, 22, 24), "090");
  EXPECT_EQ(h.rowPart(16, 13, 17), "110.0");
}

}  // namespace
}  // namespace korvale
