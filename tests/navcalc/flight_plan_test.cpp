/*
 * Checks the computation that turns track, map distance, wind and airspeed into heading, ground
 * speed, leg time and a running schedule. Results build on each other in leg order: distance and
 * ground speed give the leg time, leg times and procedure turns advance the schedule, and the end
 * of the last leg gives the landing. planProblem gives the reason why an exercise cannot be
 * computed. computeFlightPlan joins the check and the computation, and on a refusal empties the
 * plan and leaves by an exception that names a menu.
 */
#include "navcalc/flight_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "navcalc/wind_triangle.h"
#include "support/test_support.h"

namespace korvale {
namespace {

struct Leg {
  float track;
  float mapDistance;
};

// Leg lengths are in map units and nmPerMapUnit converts them; with 1 they are NM and the scale
// becomes 1 too, while other values get 1:500000. With the times set here the first leg starts at
// 10:05:00, and the landing adds 1 + 4 minutes to the end of the last leg.
Exercise makeExercise(float tas, float windDirection, float windSpeed, float nmPerMapUnit,
                      const std::vector<Leg>& legs) {
  Exercise ex;
  ex.navexIdent = "07";
  ex.tas = tas;
  ex.windDirection = windDirection;
  ex.windSpeed = windSpeed;
  ex.nmPerMapUnit = nmPerMapUnit;
  ex.mapScale = nmPerMapUnit == 1 ? 1 : 500000;
  ex.takeOffTime = "10:00:00";
  ex.minutesToStart = 5;
  ex.minutesReturn = 4;
  ex.legCount = static_cast<float>(legs.size());
  ex.turningPoints = ex.legCount - 1;
  // Legs are stored from entry 1; entry 0 of the schedule is reserved for the start time.
  for (std::size_t i = 0; i < legs.size(); ++i) {
    ex.legTrack[i + 1] = legs[i].track;
    ex.legMapDistance[i + 1] = legs[i].mapDistance;
  }
  return ex;
}

Exercise workedExample() {
  // One mm at 1:500000 is 0.5 km, about 0.27 NM, so 50 mm are 13.499 NM, rounded to 13.5.
  return makeExercise(100, 270, 20, 500000.0f / 1852000.0f, {{360, 50}, {90, 74}, {200, 40}});
}

TEST(ComputePlan, WorkedExampleOfThreeLegs) {
  Exercise ex = workedExample();
  ASSERT_FALSE(planProblem(ex));
  computePlan(ex);

  EXPECT_EQ(ex.passStartTime, "10:05:00");
  EXPECT_EQ(ex.scheduleTime[0], "10:05:00");
  // Leg 1: 13.5 NM at 98.0 kts take 8.27 minutes, shown as 08:16, which moves 10:05:00 to
  // 10:13:16. Leg 3 turns from 90 to 200, more than 90 degrees, so one minute joins its 07:05 and
  // 10:23:16 becomes 10:31:21.
  struct Expected {
    float distance;
    const char* heading;
    float groundSpeed;
    const char* legTime;
    float turn;
    const char* schedule;
  } legs[] = {
      {13.5f, "348", 98.0f, "08:16", 0, "10:13:16"},
      {20.0f, "090", 120.0f, "10:00", 0, "10:23:16"},
      {10.8f, "211", 91.4f, "07:05", 1, "10:31:21"},
  };
  for (std::size_t i = 1; i <= 3; ++i) {
    const Expected& e = legs[i - 1];
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(ex.legDistance[i], e.distance);
    EXPECT_EQ(ex.legHeadingText[i], e.heading);
    EXPECT_FLOAT_EQ(ex.legGroundSpeed[i], e.groundSpeed);
    EXPECT_EQ(ex.legTimeText[i], e.legTime);
    EXPECT_EQ(ex.legProcedureTurn[i], e.turn);
    EXPECT_EQ(ex.scheduleTime[i], e.schedule);
  }
  EXPECT_FLOAT_EQ(ex.totalDistance, 44.3f);
  // The seconds of 10:31:21 are dropped, then 1 + 4 minutes are added.
  EXPECT_EQ(ex.landingTime, "10:36:00");
  // One field serves all legs, and leg 2 flies straight with the wind. Leg 3 has the wind 70
  // degrees off its track: asin(20 * sin 70 / 100) is 10.83, which turns track 200 into heading
  // 211.
  EXPECT_NEAR(ex.windCorrection, 10.83f, 0.005f);  // of the last leg that had one
  EXPECT_FLOAT_EQ(ex.degToRad, static_cast<float>(std::atan(1.0) / 45.0));

  // the correction angle of leg 1, from the same pure function
  WindSolution leg1 = solveWindTriangle(360, 100, 270, 20, ex.degToRad);
  EXPECT_NEAR(leg1.windCorrection, -11.54f, 0.005f);
  EXPECT_FALSE(leg1.straightWind);
  EXPECT_TRUE(solveWindTriangle(90, 100, 270, 20, ex.degToRad).straightWind);
}

// Edge cases of the computation, each checked on the last leg of its exercise.
TEST(ComputePlan, EdgeCases) {
  // An empty optional means that the case makes no statement about that value, so it is not
  // checked.
  struct Case {
    const char* what;
    Exercise ex;
    std::optional<float> distance;
    std::optional<const char*> heading;
    std::optional<float> groundSpeed;  // compared exactly
    // Full hours are dropped: 70 minutes show as 10:00 and move the schedule from 10:05 to 10:15
    // only, which puts the landing at 10:20:00.
    std::optional<const char*> legTime;
    // 1 for a change of track above 90 degrees, 0 at exactly 90. The angle is taken the short way
    // round, so 350 to 10 is 20 and not 340.
    std::optional<float> turn;
    std::optional<const char*> landing;
  };
  // A cross wind of 10 on 100 kts corrects by 5.74 degrees. Track 6 then gives 0.26, rounded to 0
  // and shown as 360; track 355 gives 360.74, rounded to 361 and shown as 001.
  const std::vector<Case> cases = {
      {"head wind: track equals the wind", makeExercise(100, 270, 20, 1, {{270, 10}}), 10.0f, "270", 80.0f,
       "07:30", {}, {}},
      {"track 360 and wind 0 are not equal, yet give the head-wind result",
       makeExercise(100, 0, 20, 1, {{360, 10}}), {}, "360", 80.0f, "07:30", {}, {}},
      {"tail wind from 90 on 270", makeExercise(100, 90, 20, 1, {{270, 12}}), {}, "270", 120.0f, "06:00", {}, {}},
      {"tail wind from 270 on 90", makeExercise(95, 270, 25, 1, {{90, 12}}), {}, "090", 120.0f, "06:00", {}, {}},
      {"heading 0 shows as 360", makeExercise(100, 276, 10, 1, {{6, 10}}), {}, "360", {}, {}, {}, {}},
      {"heading 361 shows as 001", makeExercise(100, 85, 10, 1, {{355, 10}}), {}, "001", {}, {}, {}, {}},
      {"turn of exactly 90: no procedure turn", makeExercise(100, 0, 0, 1, {{10, 10}, {100, 10}}), {}, {}, {}, {},
       0.0f, {}},
      {"turn of 95: procedure turn", makeExercise(100, 0, 0, 1, {{10, 10}, {105, 10}}), {}, {}, {}, {}, 1.0f, {}},
      {"350 to 10 is a turn of 20", makeExercise(100, 0, 0, 1, {{350, 10}, {10, 10}}), {}, {}, {}, {}, 0.0f, {}},
      {"10 to 350 is a turn of 20 too", makeExercise(100, 0, 0, 1, {{10, 10}, {350, 10}}), {}, {}, {}, {}, 0.0f, {}},
      {"5 min 59.64 s rounds to the next minute", makeExercise(100.1f, 90, 0, 1, {{90, 10}}), {}, {}, 100.1f,
       "06:00", {}, {}},
      {"a leg of 1 h 10 min shows and schedules 10 minutes", makeExercise(60, 90, 0, 1, {{90, 70}}), 70.0f, {},
       60.0f, "10:00", {}, "10:20:00"},
      {"12.34 NM", makeExercise(100, 90, 0, 1, {{90, 12.34f}}), 12.3f, {}, {}, {}, {}, {}},
      {"12.25 NM (exact) rounds up", makeExercise(100, 90, 0, 1, {{90, 12.25f}}), 12.3f, {}, {}, {}, {}, {}},
      {"12.45 NM, stored just below", makeExercise(100, 90, 0, 1, {{90, 12.45f}}), 12.4f, {}, {}, {}, {}, {}},
      {"12.35 NM, stored just above", makeExercise(100, 90, 0, 1, {{90, 12.35f}}), 12.4f, {}, {}, {}, {}, {}},
      {"one leg: landing from its end", makeExercise(100, 90, 0, 1, {{90, 10}}), {}, "090", 100.0f, "06:00", 0.0f,
       "10:16:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exercise ex = c.ex;
    ASSERT_FALSE(planProblem(ex));
    computePlan(ex);
    const std::size_t last = static_cast<std::size_t>(ex.legs());
    if (c.distance) {
      EXPECT_FLOAT_EQ(ex.legDistance[last], *c.distance);
    }
    if (c.heading) {
      EXPECT_EQ(ex.legHeadingText[last], *c.heading);
    }
    if (c.groundSpeed) {
      EXPECT_EQ(ex.legGroundSpeed[last], *c.groundSpeed);
    }
    if (c.legTime) {
      EXPECT_EQ(ex.legTimeText[last], *c.legTime);
    }
    if (c.turn) {
      EXPECT_EQ(ex.legProcedureTurn[last], *c.turn);
    }
    if (c.landing) {
      EXPECT_EQ(ex.landingTime, *c.landing);
    }
    // Leg 1 has no earlier leg to turn from, so it must stay without a procedure turn whatever its
    // track.
    EXPECT_EQ(ex.legProcedureTurn[1], 0.0f);
  }
}

TEST(ComputePlan, ProcedureTurnAddsAMinuteToTheScheduleOnly) {
  // 10 NM at 100 kts = 6:00 per leg; the second leg turns by 180.
  Exercise ex = makeExercise(100, 90, 0, 1, {{90, 10}, {270, 10}});
  ex.windDirection = 0;  // no wind from anywhere
  computePlan(ex);
  EXPECT_EQ(ex.legTimeText[2], "06:00");
  EXPECT_EQ(ex.scheduleTime[1], "10:11:00");
  // 10:11:00 plus 6 minutes of flight plus the minute of the turn, while the leg time text keeps
  // the plain 06:00.
  EXPECT_EQ(ex.scheduleTime[2], "10:18:00");
  EXPECT_EQ(ex.landingTime, "10:23:00");
}

TEST(ComputePlan, SixtyMinuteLegWithTurnStaysAValidTime) {
  // Out of the entry rules but computable: 999.9 NM at 1000 kts is 59:59.64,
  // shown as 60:00. With the turn's minute the schedule moves on by 61
  // minutes across the hour and still reads as a time of day.
  Exercise ex = makeExercise(1000, 0, 0, 1, {{90, 0}, {270, 999.9f}});
  ex.takeOffTime = "10:54:00";  // passes the start at 10:59:00
  ASSERT_FALSE(planProblem(ex));
  computePlan(ex);
  EXPECT_EQ(ex.scheduleTime[1], "10:59:00");
  EXPECT_EQ(ex.legProcedureTurn[2], 1.0f);
  // Unlike the leg of 70 minutes, which loses its full hour, this one is below an hour until the
  // seconds are rounded, so all 60 minutes are kept.
  EXPECT_EQ(ex.legTimeText[2], "60:00");
  EXPECT_EQ(ex.scheduleTime[2], "12:00:00");
  EXPECT_EQ(ex.landingTime, "12:05:00");
}

TEST(ComputePlan, LandingMovesToTheNextWholeMinute) {
  Exercise ex = makeExercise(100, 0, 0, 1, {{90, 10}});
  // Without minutes for the return, just the fixed 1 of the landing sum is left.
  ex.minutesReturn = 0;
  computePlan(ex);
  EXPECT_EQ(ex.scheduleTime[1], "10:11:00");
  EXPECT_EQ(ex.landingTime, "10:12:00");  // a full minute later when the seconds are 00
}

// The landing adds 1 + minutesReturn minutes: that sum is the whole number
// (nearest, halves to even), so a typed 2.5 makes 4 minutes, not 1 + 2.
TEST(ComputePlan, LandingMinutesAreOneSum) {
  // 0.5 and 1.5 land together, because the sums 1.5 and 2.5 both go to 2. With -0.5 the sum 0.5
  // goes to 0, and the landing is the end of the leg itself.
  struct Case {
    float minutesReturn;
    const char* landing;
  } cases[] = {{4, "10:16:00"}, {0.5f, "10:13:00"}, {1.5f, "10:13:00"}, {2.5f, "10:15:00"}, {2.4f, "10:14:00"},
               {-0.5f, "10:11:00"}};
  for (const Case& c : cases) {
    Exercise ex = makeExercise(100, 0, 0, 1, {{90, 10}});  // the last leg ends at 10:11:00
    ex.minutesReturn = c.minutesReturn;
    computePlan(ex);
    EXPECT_EQ(ex.landingTime, c.landing) << c.minutesReturn;
  }
}

// Data that the entry screens never let through, as a file written by other
// means can hold it: refused, and the computation itself stays safe.
TEST(PlanProblem, RefusesWhatCannotBeComputed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Exercise ex;
    const char* reason;
  };
  // Each case starts from the computable worked example and changes just what it is about, so the
  // reason can be traced to that change.
  auto with = [](auto change) {
    Exercise ex = workedExample();
    change(ex);
    return ex;
  };
  // The wind is compared by its size: -120 is refused against a TAS of 100, while -20 passes
  // further down. Leg numbers in the texts count from 1, like the tables.
  const std::vector<Case> cases = {
      {"TAS 0", with([](Exercise& e) { e.tas = 0; }), "TAS MUST BE ABOVE 0 kts"},
      {"negative TAS", with([](Exercise& e) { e.tas = -100; }), "TAS MUST BE ABOVE 0 kts"},
      {"TAS not a number", with([&](Exercise& e) { e.tas = nan; }), "TAS NOT VALID"},
      {"wind as strong as the TAS", with([](Exercise& e) { e.windSpeed = 100; }), "WIND MUST BE WEAKER THAN TAS"},
      {"negative wind as strong", with([](Exercise& e) { e.windSpeed = -120; }), "WIND MUST BE WEAKER THAN TAS"},
      {"wind direction infinite", with([&](Exercise& e) { e.windDirection = inf; }), "WIND NOT VALID"},
      {"12 legs", with([](Exercise& e) { e.legCount = 12; }), "NOT MORE THAN 11 LEGS ALLOWED"},
      {"legCount not a number", with([&](Exercise& e) { e.legCount = nan; }), "NUMBER OF LEGS NOT VALID"},
      {"track not a number", with([&](Exercise& e) { e.legTrack[2] = nan; }), "LEG 2 NOT VALID"},
      {"map length infinite", with([&](Exercise& e) { e.legMapDistance[3] = inf; }), "LEG 3 NOT VALID"},
      {"map length overflowing", with([](Exercise& e) {
         // Both factors are finite, but their product 1e60 exceeds the float range and becomes
         // infinite. Legs 1 and 2 stay finite at 5e31 and 7.4e31, so leg 3 is the one named.
         e.nmPerMapUnit = 1e30f;
         e.legMapDistance[3] = 1e30f;
       }),
       "LEG 3 NOT VALID"},
      {"scale not a number", with([&](Exercise& e) { e.nmPerMapUnit = nan; }), "MAP SCALE NOT VALID"},
      {"minutes not a number", with([&](Exercise& e) { e.minutesReturn = nan; }), "FLYING MINUTES NOT VALID"},
      {"minutes beyond any day", with([](Exercise& e) { e.minutesToStart = -1e30f; }), "FLYING MINUTES NOT VALID"},
      {"ground speed rounding to 0", with([](Exercise& e) {
         // A head wind in all but the comparison: 100 - 99.97 leaves 0.03 kts, which rounds to 0.0
         // in tenths, and the leg time needs a ground speed to divide by.
         e.windDirection = 360;
         e.windSpeed = 99.97f;
         e.legTrack[1] = 0;  // not equal to 360: the general formula, 0.03 kts
       }),
       "NO GROUND SPEED ON LEG 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto problem = planProblem(c.ex);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->reason, c.reason);
    // Copied because the table is const and computePlan writes its results into the exercise.
    Exercise ex = c.ex;
    computePlan(ex);  // must not crash, trap or leave the tables
  }
  // Infinity and NaN have no whole minutes, and converting them to an integer is undefined in C++,
  // so the text has to fall back to zeros.
  EXPECT_EQ(legTimeText(legTime(inf, 100)), "00:00");
  EXPECT_EQ(legTimeText(legTime(nan, 100)), "00:00");
  // within the rules and out of them but computable: no problem
  EXPECT_FALSE(planProblem(with([](Exercise& e) { e.legCount = 0; })));
  EXPECT_FALSE(planProblem(with([](Exercise& e) { e.legCount = 11; })));
  EXPECT_FALSE(planProblem(with([](Exercise& e) { e.tas = 150; })));
  EXPECT_FALSE(planProblem(with([](Exercise& e) { e.windSpeed = -20; })));
}

TEST(ComputeFlightPlan, ShowsCalculatingAndFillsThePlan) {
  test::Harness h;
  h.sys.ex = workedExample();
  computeFlightPlan(h.sys);
  // The word fills columns 35 to 45 exactly and is still on the screen after the call has
  // returned.
  EXPECT_EQ(h.rowPart(11, 35, 45), "CALCULATING");
  EXPECT_EQ(h.sys.ex.landingTime, "10:36:00");
}

TEST(ComputeFlightPlan, RefusesAnExerciseThatCannotBeComputed) {
  test::Harness h;
  h.sys.ex = workedExample();
  // Without this step the result texts would be empty from the start, and the last two checks
  // would prove nothing.
  computePlan(h.sys.ex);  // an earlier plan in memory
  h.sys.ex.tas = 0;
  // Decides which menu the refusal leads to.
  h.sys.run.exerciseKind = ExerciseKind::Ipex;
  try {
    // The refusal arrives as an exception; if the call returns instead, FAIL ends the test before
    // the screen is looked at.
    computeFlightPlan(h.sys);
    FAIL() << "no refusal";
  } catch (const GoToMenu& jump) {
    EXPECT_EQ(jump.menu, Menu::Ipex);  // the menu of the current mode
  }
  EXPECT_NE(h.row(11).find("EXERCISE CANNOT BE COMPUTED"), std::string::npos) << h.screen().toUtf8();
  EXPECT_NE(h.row(12).find("TAS MUST BE ABOVE 0 kts"), std::string::npos);
  EXPECT_EQ(h.machine.speaker.beeps, 1);  // error style
  EXPECT_EQ(h.sys.ex.landingTime, "");    // no plan of the earlier data is left
  EXPECT_EQ(h.sys.ex.legTimeText[1], "");
}

}  // namespace
}  // namespace korvale
