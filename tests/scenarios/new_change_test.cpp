// NEW and CHANGE from the main menu, typed as a user types them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "entry/entry_screens.h"
#include "navcalc/flight_plan.h"
#include "output/flight_plan_screen.h"
#include "platform/cp437.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// The worked example: ident 07, scale 500000, 2 turning points, TAS 100,
// wind 270/20, take-off 10:00, 5 and 4 minutes; legs 360/50, 90/74, 200/40.
const std::string kGeneralData =
    "07<Right>500000<Right>2<Right>100<Right>270<Right>20<Right>10:00<Right>5<Right>4<Right>Y";
const std::string kLegs = "360<Right>50<Right>90<Right>74<Right>200<Right>40<Right>Y";

void expectWorkedExampleRecord(const Exercise& ex) {
  EXPECT_EQ(ex.navexIdent, "07");
  EXPECT_EQ(ex.mapScale, 500000);
  EXPECT_EQ(ex.nmPerMapUnit, 500000 / 1852000.0f);
  EXPECT_EQ(ex.turningPoints, 2);
  EXPECT_EQ(ex.legCount, 3);
  EXPECT_EQ(ex.tas, 100);
  EXPECT_EQ(ex.windDirection, 270);
  EXPECT_EQ(ex.windSpeed, 20);
  EXPECT_EQ(ex.takeOffTime, "10:00:00");
  EXPECT_EQ(ex.minutesToStart, 5);
  EXPECT_EQ(ex.minutesReturn, 4);
  const float tracks[] = {360, 90, 200};
  const char* texts[] = {"360", "090", "200"};
  const float lengths[] = {50, 74, 40};
  for (std::size_t leg = 1; leg <= 3; ++leg) {
    EXPECT_EQ(ex.legTrack[leg], tracks[leg - 1]) << leg;
    EXPECT_EQ(ex.legTrackText[leg], texts[leg - 1]) << leg;
    EXPECT_EQ(ex.legMapDistance[leg], lengths[leg - 1]) << leg;
  }
  for (std::size_t leg = 4; leg <= 8; ++leg) {
    EXPECT_EQ(ex.legTrack[leg], 0) << leg;
    EXPECT_EQ(ex.legTrackText[leg], "000") << leg;
    EXPECT_EQ(ex.legMapDistance[leg], 0) << leg;
  }
}

TEST(NewScenario, WorkedExampleThroughTheMenu) {
  Harness h;
  h.keys("<F1>" + kGeneralData + kLegs);
  h.runMenusUntilScriptEnds();
  expectWorkedExampleRecord(h.sys.ex);
  // computed on the way to the flight-plan screen
  EXPECT_EQ(h.sys.ex.passStartTime, "10:05:00");
  EXPECT_EQ(h.sys.ex.landingTime, "10:36:00");
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Right));
}

// The screen NEW ends on: the steps of NEW after the function bar, without
// the save question that follows them.
TEST(NewScenario, WorkedExampleEndsOnTheFlightPlanScreen) {
  Harness h;
  h.sys.run.currentFunction = MenuFunction::New;
  h.keys(kGeneralData + kLegs);
  newExercise(h.sys);
  editLegTable(h.sys);
  computeFlightPlan(h.sys);
  showFlightPlan(h.sys);
  expectWorkedExampleRecord(h.sys.ex);

  auto part = [&](int row, int column, const std::string& text) {
    EXPECT_EQ(h.rowPart(row, column, column + static_cast<int>(text.size()) - 1), text)
        << "row " << row << " column " << column << ": " << h.row(row);
  };
  part(2, 2, std::string(77, '*'));
  part(3, 35, " NAVEX 07");
  part(5, 1, " WIND    270 / 20  KTS");
  part(5, 47, "TAKE OFF");
  part(5, 60, "10:00:00");
  part(6, 1, " TAS           100  KTS");
  part(6, 47, "PASS START");
  part(6, 60, "10:05:00");
  // 3 legs and 1 turn: double spacing; the turn stands above leg 3
  struct Leg {
    int row;
    const char* number;
    const char *distance, *track, *heading, *speed, *time, *schedule;
  } legs[] = {
      {12, "1", "13.5", "360", "348", " 98.0", "08:16", "10:13:16"},
      {14, "2", "20.0", "090", "090", "120.0", "10:00", "10:23:16"},
      {18, "3", "10.8", "200", "211", " 91.4", "07:05", "10:31:21"},
  };
  for (const Leg& l : legs) {
    part(l.row, 6, l.number);
    part(l.row, 14, l.distance);
    part(l.row, 22, l.track);
    part(l.row, 31, l.heading);
    part(l.row, 39, l.speed);
    part(l.row, 49, l.time);
    part(l.row, 60, l.schedule);
  }
  part(16, 16, "P R O C E D U R E   T U R N");
  part(16, 49, "01:00");
  part(20, 13, " 44.3");
  part(20, 20, "N.m. TOTAL DISTANCE");
  part(20, 44, "EST LANDINGTIME");
  part(20, 60, "10:36:00");

  // The whole text area equals the reference screen of the worked example.
  std::ifstream in(std::string(KORVALE_SOURCE_DIR) + "/tests/golden/flight_plan_worked_example.txt");
  ASSERT_TRUE(in) << "reference screen missing";
  std::ostringstream reference;
  reference << in.rdbuf();
  std::string shown;
  for (int row = 1; row <= 24; ++row) {
    std::string line = h.row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line + "\n";
  }
  EXPECT_EQ(shown, reference.str());
}

// An exercise in memory, made by NEW through the menu.
void newWorkedExample(Harness& h) {
  h.keys("<F1>" + kGeneralData + kLegs);
  h.runMenusUntilScriptEnds();
}

TEST(ChangeScenario, YesYesGoesStraightToThePlan) {
  Harness h;
  newWorkedExample(h);
  Exercise before = h.sys.ex;
  h.sys.ex.passStartTime.clear();
  h.sys.ex.legHeadingText[1].clear();
  h.keys("<F4>YY");
  h.runMenusUntilScriptEnds();
  expectWorkedExampleRecord(h.sys.ex);
  EXPECT_EQ(h.sys.ex.nmPerMapUnit, before.nmPerMapUnit);
  // computed again
  EXPECT_EQ(h.sys.ex.passStartTime, "10:05:00");
  EXPECT_EQ(h.sys.ex.legHeadingText[1], "348");
  EXPECT_EQ(h.sys.ex.landingTime, "10:36:00");
}

TEST(ChangeScenario, NoLetsAFieldChangeAndThePlanFollows) {
  Harness h;
  newWorkedExample(h);
  // TAS 100 -> 90 on the general data; the legs confirmed as they are
  h.keys("<F4>N<Right><Right><Right>90<Right><Right><Right><Right><Right><Right>YY");
  h.runMenusUntilScriptEnds();
  const Exercise& ex = h.sys.ex;
  EXPECT_EQ(ex.tas, 90);
  EXPECT_EQ(ex.navexIdent, "07");
  EXPECT_EQ(ex.legCount, 3);
  EXPECT_EQ(ex.takeOffTime, "10:00:00");
  // leg 1 with TAS 90: correction -12.8 degrees, heading 347
  EXPECT_EQ(ex.legHeadingText[1], "347");
  EXPECT_EQ(ex.legGroundSpeed[2], 110);  // tail wind: 90 + 20
}

TEST(ChangeScenario, NoOnTheLegsChangesALeg) {
  Harness h;
  newWorkedExample(h);
  // general data confirmed; leg 2 track 90 -> 270 (head wind)
  h.keys("<F4>YN<Right><Right>270<Right><Right><Right><Right>Y");
  h.runMenusUntilScriptEnds();
  const Exercise& ex = h.sys.ex;
  EXPECT_EQ(ex.legTrack[2], 270);
  EXPECT_EQ(ex.legTrackText[2], "270");
  EXPECT_EQ(ex.legGroundSpeed[2], 80);  // head wind: 100 - 20
  EXPECT_EQ(ex.legHeadingText[2], "270");
  EXPECT_EQ(ex.legTrack[1], 360);
  EXPECT_EQ(ex.legTrack[3], 200);
}

}  // namespace
}  // namespace korvale
