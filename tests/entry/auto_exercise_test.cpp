/*
 * Checks the generator of random exercises, first with its draws under control and then through
 * the F2 menu entry. A generated exercise takes its leg lengths and then its tracks and wind from
 * one stream of numbers, so the order and count of draws are part of what is tested. Sequence
 * feeds chosen numbers for exact results, while expectValidAutoExercise checks the limits that
 * hold for whatever the clock's seed produces. The menu tests type a true airspeed and look at the
 * refusal window or the computed plan.
 */
#include "entry/auto_exercise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/random.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// Draws from a fixed list, counting them; the last number repeats.
struct Sequence {
  std::vector<double> values;
  std::size_t used = 0;
  // The returned function keeps a pointer to this Sequence, so the Sequence must stay in place
  // while draws are made.
  RandomDraw draw() {
    // The index stops at the last value but used goes on counting, so it gives the true number of
    // draws even for a one-value list. The list must not be empty, or size() - 1 would wrap
    // around.
    return [this] { return values[std::min(used++, values.size() - 1)]; };
  }
};

bool isWhole(float v) { return std::floor(v) == v; }

// Every property a generated exercise must have.
void expectValidAutoExercise(const Exercise& ex) {
  EXPECT_EQ(ex.navexIdent, "##");
  EXPECT_EQ(ex.takeOffTime, "00:00:00");
  EXPECT_EQ(ex.mapScale, 1.0f);
  EXPECT_EQ(ex.nmPerMapUnit, 1.0f);
  EXPECT_EQ(ex.minutesToStart, 5.0f);
  EXPECT_EQ(ex.minutesReturn, 4.0f);
  // Stops this helper before the leg loop when the count is wrong; the calling test goes on.
  ASSERT_TRUE(ex.legCount == 6 || ex.legCount == 7 || ex.legCount == 8) << ex.legCount;
  EXPECT_EQ(ex.turningPoints, ex.legCount - 1);
  EXPECT_TRUE(isWhole(ex.windDirection / 10) && ex.windDirection >= 10 && ex.windDirection <= 360)
      << ex.windDirection;
  EXPECT_TRUE(isWhole(ex.windSpeed / 5) && ex.windSpeed >= 5 && ex.windSpeed <= 30) << ex.windSpeed;
  // Slot 0 holds the average leg length; the legs themselves start at slot 1.
  const float average = ex.legMapDistance[0];
  // The total lies between 90 and 99.9 NM, with 0.01 allowed for float rounding.
  EXPECT_GE(average * ex.legCount, 89.99f);
  EXPECT_LE(average * ex.legCount, 99.91f);
  for (int i = 1; i <= ex.legs(); ++i) {
    auto k = static_cast<std::size_t>(i);
    SCOPED_TRACE("leg " + std::to_string(i));
    EXPECT_TRUE(isWhole(ex.legTrack[k]) && ex.legTrack[k] >= 0 && ex.legTrack[k] <= 360) << ex.legTrack[k];
    ASSERT_EQ(ex.legTrackText[k].size(), 3u);
    EXPECT_EQ(std::stoi(ex.legTrackText[k]), static_cast<int>(ex.legTrack[k]));
    const float d = ex.legMapDistance[k];
    // A leg runs from about half the average to the whole average, plus 0.5. For an average of 15
    // that is floor(75) / 10 + 0.5 = 8.0 up to 15.5.
    EXPECT_GE(d, std::floor(5 * average) / 10 + 0.5f - 1e-4f);
    EXPECT_LE(d, average + 0.5f + 1e-4f);
    EXPECT_NEAR(d * 10, std::round(d * 10), 1e-3);  // tenths
    if (i > 1) {
      float turn = std::fabs(ex.legTrack[k] - ex.legTrack[k - 1]);
      // Takes the shorter way round: from 350 to 010 the difference is 340, a turn of 20.
      if (turn > 180) turn = 360 - turn;
      EXPECT_LE(turn, 150.5f);
    }
  }
}

// The draws are leg count, total, one length per leg, first track, turning side, one turn for each
// later leg, wind direction and wind speed. The side is drawn once for the whole exercise: in the
// second case each track is 150 more than the one before, 359, 149, 299, 089.
TEST(AutoExercise, DrawOrderAndValuesFromAFixedSequence) {
  struct Case {
    const char* what;
    std::vector<double> r;
    float legCount, average, firstLeg;
    std::vector<const char*> tracks;
    float windDirection, windSpeed;
  };
  const std::vector<Case> cases = {
      // legs r=0: floor(5*15*1)/10 + .5; track 0 becomes 360; the turn of 0 keeps it; wind 0 becomes 360
      {"all zero", {0.0}, 6, 15.0f, 8.0f, {"360", "360", "360", "360", "360", "360"}, 360, 5},
      {"all just below one",
       {0.999999},
       8,
       99.9f / 8,
       12.9f,
       {"359", "149", "299", "089", "239", "029", "179", "329"},
       350,
       30},
      // 7 legs of a 99.9 NM total: the shortest and the longest leg
      {"99.9 NM in 7 legs",
       {0.5, 0.999, 0.0, 0.9999999, 0.0, 0.0, 0.0, 0.0, 0.0,  // count, total, 7 lengths
        10.5 / 360, 0.1, 9.7 / 150,                             // track 10, turning left, 0.3 gives 000
        0.0, 0.0, 0.0, 0.0, 0.0,                                // tracks 3 to 7: no turn
        0.5, 0.16},                                             // wind 180, draw 16
       7,
       99.9f / 7,
       7.6f,
       {"010", "000", "360", "360", "360", "360", "360"},
       180,
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sequence seq{c.r};
    Exercise ex;
    drawAutoLegLengths(ex, seq.draw());
    EXPECT_EQ(ex.legCount, c.legCount);
    EXPECT_FLOAT_EQ(ex.legMapDistance[0], c.average);
    EXPECT_FLOAT_EQ(ex.legMapDistance[1], c.firstLeg);
    const int n = ex.legs();
    EXPECT_EQ(seq.used, static_cast<std::size_t>(2 + n));  // count, total, one per leg
    drawAutoTracksAndWind(ex, seq.draw());
    // For 7 legs this is 2 + 7 + 1 + 1 + 6 + 2 = 19, the length of the third case's list.
    EXPECT_EQ(seq.used, static_cast<std::size_t>(2 + n + 1 + 1 + (n - 1) + 2));
    for (int i = 1; i <= n; ++i) EXPECT_EQ(ex.legTrackText[static_cast<std::size_t>(i)], c.tracks[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(ex.windDirection, c.windDirection);
    EXPECT_EQ(ex.windSpeed, c.windSpeed);
  }
  // the longest leg of the 99.9 NM, 7 leg exercise
  Sequence seq{{0.5, 0.999, 0.9999999}};
  Exercise ex;
  drawAutoLegLengths(ex, seq.draw());
  EXPECT_FLOAT_EQ(ex.legMapDistance[1], 14.7f);
}

// The upper limit of a band belongs to it: 0.15 still gives 5 kts and 0.1501 gives 10.
TEST(AutoExercise, WindSpeedBands) {
  struct Case {
    double r;
    float speed;
  } cases[] = {{0.0, 5},   {0.15, 5},  {0.1501, 10}, {0.45, 10}, {0.46, 15}, {0.70, 15},
               {0.71, 20}, {0.85, 20}, {0.86, 25},   {0.95, 25}, {0.951, 30}, {0.9999, 30}};
  for (const auto& c : cases) {
    Exercise ex;
    // A single leg needs no turn draws, so the wind speed is always the fourth number.
    ex.legCount = 1;
    Sequence seq{{0.0, 0.0, 0.0, c.r}};  // track, turn, wind direction, then the wind draw
    drawAutoTracksAndWind(ex, seq.draw());
    EXPECT_EQ(ex.windSpeed, c.speed) << c.r;
  }
}

TEST(AutoExercise, EverySeedGivesAValidExercise) {
  for (int second = 0; second < 86400; second += 37) {
    UniformRandom random = UniformRandom::fromSecondsSinceMidnight(second + 0.25);
    // Both drawing steps share this generator by reference, so the tracks continue the stream
    // where the lengths stopped.
    RandomDraw draw = [&random] { return random.next(); };
    Exercise ex;
    drawAutoLegLengths(ex, draw);
    drawAutoTracksAndWind(ex, draw);
    SCOPED_TRACE(second);
    expectValidAutoExercise(ex);
    // One bad seed is enough; going on would bury its messages under those of later seeds.
    if (HasFailure()) break;
  }
}

// The limits come before the step of 5: 55 and 125 are multiples of 5 but get the range verdicts.
// 60 and 120 themselves are accepted, and 75.4 passes as 75 would.
TEST(AutoExercise, TasVerdicts) {
  struct Case {
    float tas;
    AutoTasVerdict verdict;
  } cases[] = {{55, AutoTasVerdict::Below60},        {0, AutoTasVerdict::Below60},
               {125, AutoTasVerdict::Above120},      {62, AutoTasVerdict::NotMultipleOf5},
               {62.5f, AutoTasVerdict::NotMultipleOf5}, {77.5f, AutoTasVerdict::NotMultipleOf5},
               {60, AutoTasVerdict::Accepted},       {120, AutoTasVerdict::Accepted},
               {75.4f, AutoTasVerdict::Accepted},    {80, AutoTasVerdict::Accepted}};
  for (const auto& c : cases) EXPECT_EQ(checkAutoTas(c.tas), c.verdict) << c.tas;
}

TEST(AutoExercise, RandomNumbersLieInTheUnitInterval) {
  UniformRandom a = UniformRandom::fromSecondsSinceMidnight(36000.0);
  UniformRandom b = UniformRandom::fromSecondsSinceMidnight(36001.0);
  int differ = 0;
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    double x = a.next();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    sum += x;
    // b is drawn exactly once per round, which keeps the two generators in step for the
    // comparison.
    if (x != b.next()) ++differ;
  }
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  EXPECT_GT(differ, 9990);  // another second, another exercise
}

// ---- Through the main menu ----

TEST(AutoScenario, TasQuestionRefusesWithTheRightMessage) {
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {
      {"55", "TAS < 60 kts NOT ALLOWED"},  {"125", "TAS > 120 kts NOT ACCEPTED"},
      {"62", "MULTIPLES OF 5 kts ONLY"},   {"62.5", "MULTIPLES OF 5 kts ONLY"},
      {"77.5", "MULTIPLES OF 5 kts ONLY"}, {"abc", "TAS < 60 kts NOT ALLOWED"},
      {"", "TAS < 60 kts NOT ALLOWED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Harness h;
    h.keys(std::string("<F2>") + c.typed + "<Enter>");
    // The script ends while the question waits again, so the checks below see the screen as it
    // stands after the refusal.
    h.runMenusUntilScriptEnds();
    // the question again, its answer blanked, the cursor in the answer field
    EXPECT_EQ(h.rowPart(13, 30, 49), " SELECT TAS     kts ");
    EXPECT_EQ(h.screen().row(), 13);
    EXPECT_EQ(h.screen().column(), 42);
    // the window on rows 15 to 17 around the centre column 39
    const std::string text = c.message;
    // The same centring as for other windows: 24 characters start at 40 - 12 = 28, and the odd 23
    // at 40 - 11 = 29.
    const int left = 39 + 1 - static_cast<int>(text.size() / 2);
    EXPECT_EQ(h.rowPart(16, left, left + static_cast<int>(text.size()) - 1), text) << h.screen().toUtf8();
    EXPECT_NE(h.row(15).find("╔"), std::string::npos);
    EXPECT_NE(h.row(17).find("╚"), std::string::npos);
    // Blank rows above and below show that the window takes up rows 15 to 17 and no more.
    EXPECT_EQ(h.row(14).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(h.row(18).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(h.screen().attrAt(16, left),
              makeAttribute(colour(h.sys.settings.messageForeground), colour(h.sys.settings.warningBackground)));
    EXPECT_EQ(h.machine.speaker.beeps, 1);
    EXPECT_TRUE(h.sys.ex.inMemory());  // the fixed values are already set
  }
}

TEST(AutoScenario, AcceptsEightyAfterRefusalsAndComputesThePlan) {
  Harness h;
  h.keys("<F2>55<Enter>125<Enter>62<Enter>62.5<Enter>abc<Enter>80<Enter>");
  h.runMenusUntilScriptEnds();
  // One beep for each of the five refusals and none for the accepted 80.
  EXPECT_EQ(h.machine.speaker.beeps, 5);
  const Exercise& ex = h.sys.ex;
  EXPECT_EQ(ex.tas, 80.0f);
  expectValidAutoExercise(ex);
  // computed: every leg has a heading, a time and a schedule
  EXPECT_EQ(ex.passStartTime, "00:05:00");
  for (int i = 1; i <= ex.legs(); ++i) {
    auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(ex.legHeadingText[k].size(), 3u);
    EXPECT_GT(ex.legGroundSpeed[k], 50.0f);
    EXPECT_EQ(ex.legTimeText[k].size(), 5u);
    EXPECT_EQ(ex.scheduleTime[k].size(), 8u);
  }
  // Adds up the legs from slot 1, in floats like the total it is compared with.
  EXPECT_FLOAT_EQ(ex.totalDistance, [&] {
    float sum = 0;
    for (int i = 1; i <= ex.legs(); ++i) sum += ex.legDistance[static_cast<std::size_t>(i)];
    return sum;
  }());
}

TEST(AutoScenario, TheClockSeedsTheExercise) {
  auto generate = [](double startSeconds) {
    Harness h;
    // The clock must be set before the menu runs, because the seed is taken from it.
    h.machine.clock.set(startSeconds);
    h.keys("<F2>90<Enter>");
    h.runMenusUntilScriptEnds();
    return h.sys.ex;
  };
  Exercise a = generate(36000), b = generate(36000), c = generate(50000);
  EXPECT_EQ(a.legTrackText, b.legTrackText);  // the same clock, the same exercise
  EXPECT_EQ(a.legMapDistance, b.legMapDistance);
  EXPECT_NE(a.legMapDistance, c.legMapDistance);
}

}  // namespace
}  // namespace korvale
