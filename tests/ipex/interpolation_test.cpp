/*
 * Checks how passing times are worked out from a planned schedule, stored in a list file and read
 * back. A fix gets the share of its leg's time that matches its distance along the leg; the fix
 * list supplies the distances, the exercise the leg lengths and the schedule, so the plan has to
 * exist first. Times travel as one float, minutes before the point and seconds as two decimals,
 * and turn into decimal minutes for the arithmetic. The later tests join the steps, from stored
 * files to the finished list.
 */
#include "ipex/interpolation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipex/minute_times.h"
#include "navcalc/flight_plan.h"
#include "platform/fault.h"
#include "core/numbers.h"
#include "support/exercises.h"

namespace korvale {
namespace {

TEST(MinuteTimes, ConversionsAndTheirCarries) {
  // The hour is dropped and the seconds become hundredths: 10:13:16 turns into 13.16. 9:05:30
  // gives 5.3, which means 5 minutes 30 seconds, not 5 minutes 3.
  struct TextCase {
    const char* text;
    float minSec;
  } texts[] = {
      {"10:17:00", 17.0f}, {"10:13:16", 13.16f}, {"11:07:05", 7.05f}, {"00:59:59", 59.59f}, {"9:05:30", 5.3f},
  };
  for (const auto& c : texts) EXPECT_EQ(timeTextToMinSec(c.text), c.minSec) << c.text;

  struct Case {
    float from;
    const char* printed;  // as the answer sheet prints it
  };
  // The seconds are divided by 60: 7.30 is 7 + 30/60 = 7.5, and 13.16 is 13 + 16/60, printed as
  // 13.27. Printed forms are compared because results such as 13.2666... have no exact float.
  const Case toDecimal[] = {
      {7.30f, " 7.50"}, {7.05f, " 7.08"}, {13.16f, "13.27"}, {59.59f, "59.98"}, {0.0f, " 0.00"},
  };
  for (const auto& c : toDecimal)
    EXPECT_EQ(formatPattern(minSecToDecimal(c.from), "##.##"), c.printed) << c.from;
  // The way back multiplies the fraction by 60 and carries when the seconds would round to 60:
  // 0.99 gives 59.4 s and stays in minute 12, 0.995 gives 59.7 s and moves on to 13.00.
  const Case toMinSec[] = {
      {9.5f, " 9.30"},    // 9 min 30 s
      {8.0f, " 8.00"},
      {12.99f, "12.59"},  // 59.4 s stay
      {12.995f, "13.00"},  // 59.7 s are the next minute
      {59.995f, " 0.00"},  // ... and minute 60 is minute 0
      {13.2666664f, "13.16"},
  };
  for (const auto& c : toMinSec) EXPECT_EQ(formatPattern(decimalToMinSec(c.from), "##.##"), c.printed) << c.from;
}

// mapLength is in the unit of the exercise's scale, mm on a map or NM when the scale is 1.
// scheduleEnd already contains the minute of a procedure turn flown before the leg.
struct PlannedLeg {
  float mapLength;
  const char* scheduleEnd;
  bool turnBefore = false;
};

// A NAVEX exercise as the interpolation sees it: start data and leg lengths
// as stored, schedule and procedure turns as computed.
Exercise navex(const char* takeOff, float minutesToStart, float mapScale, const std::vector<PlannedLeg>& legs) {
  Exercise ex;
  ex.navexIdent = "07";
  ex.takeOffTime = takeOff;
  ex.minutesToStart = minutesToStart;
  ex.mapScale = mapScale;
  ex.legCount = static_cast<float>(legs.size());
  // The leg tables of the exercise count from 1, so element i of the vector goes to entry i + 1.
  for (std::size_t i = 0; i < legs.size(); ++i) {
    ex.legMapDistance[i + 1] = legs[i].mapLength;
    ex.scheduleTime[i + 1] = legs[i].scheduleEnd;
    ex.legProcedureTurn[i + 1] = legs[i].turnBefore ? 1.0f : 0.0f;
  }
  return ex;
}

// "TEXT MM.SS|...|FP MM.SS #count", the times as the answer sheet prints them.
std::string summary(const InterpolationList& list) {
  std::string out;
  auto time = [](float t) {
    // The pattern is five characters wide, so a time below 10 comes with one blank in front, which
    // is cut off to keep the expected texts plain.
    std::string s = formatPattern(t, "##.##");
    return s[0] == ' ' ? s.substr(1) : s;
  };
  for (const auto& line : list.lines) out += line.text + " " + time(line.time) + "|";
  return out + "FP " + time(list.finishTime) + " #" + std::to_string(list.fixCount);
}

TEST(Interpolation, PassingTimesAlongTheLegs) {
  // The leg starts at 10:05, five minutes after take-off, and lasts 12 minutes, so 10 mm take one
  // minute: 30 mm are passed at 8.00, and 45 mm, 4.5 minutes in, at 9.30.
  const std::vector<PlannedLeg> leg120{{120, "10:17:00"}};
  // The finish is the end of the leg in which the list ends, so a list ending in leg 2 of 4
  // finishes at 29.00; without legs it is the start time. SP, TP and texts beginning with SP or sp
  // are timed but not counted.
  struct Case {
    const char* what;
    // After a procedure turn the leg runs from one minute past the previous schedule time: from
    // 14:16 to 24:16 the half is passed at 19.16. A fix at distance 0 then differs from its
    // turning point, 0.30 against 59.30.
    Exercise navex;
    // The fix list has a scale of its own, and the leg length is brought to it: 27 NM are 50004 m,
    // about 100 mm at 1:500000, so a fix at 25 mm lies at a quarter of the leg.
    float fixMapScale;
    // A leg of length 0 offers no proportion to take, so its fixes get the start time whatever
    // their distance: 5 mm still gives 5.00. Pairs after a TP in the last leg are ignored.
    std::vector<FixPair> pairs;
    const char* expected;
  } cases[] = {
      {"30 and 45 mm on a 120 mm leg from 10:05 to 10:17", navex("10:00:00", 5, 50000, leg120), 50000,
       {{"SP", 0}, {"A", 30}, {"B", 45}},
       "SP 5.00|A 8.00|B 9.30|FP 17.00 #2"},
      {"the hour turns over within a leg", navex("10:50:00", 5, 50000, {{120, "11:07:00"}, {120, "11:19:00"}}),
       50000, {{"SP", 0}, {"MID", 60}, {"TP", 0}, {"NEXT", 60}},
       "SP 55.00|MID 1.00|TP 7.00|NEXT 13.00|FP 19.00 #2"},
      {"59.46 s stay, 59.7 s make the next minute", navex("10:05:00", 5, 50000, {{120, "10:22:00"}}), 50000,
       {{"SP", 0}, {"EARLY", 29.91f}, {"LATE", 29.95f}},
       "SP 10.00|EARLY 12.59|LATE 13.00|FP 22.00 #2"},
      {"a procedure turn before leg 2 starts it a minute later",
       navex("10:00:00", 5, 50000, {{120, "10:13:16"}, {120, "10:24:16", true}}), 50000,
       {{"SP", 0}, {"TP", 0}, {"HALF", 60}},
       "SP 5.00|TP 13.16|HALF 19.16|FP 24.16 #1"},
      {"the turn's minute takes the start past the hour",
       navex("10:50:00", 5, 50000, {{120, "10:59:30"}, {120, "11:10:30", true}}), 50000,
       {{"SP", 0}, {"TP", 0}, {"AT TP", 0}, {"HALF", 60}},
       "SP 55.00|TP 59.30|AT TP 0.30|HALF 5.30|FP 10.30 #2"},
      {"27 NM on 1:500000 is a leg of 100 mm", navex("10:00:00", 5, 1, {{27, "10:17:00"}}), 500000,
       {{"SP", 0}, {"QUARTER", 25}, {"HALF", 50}, {"END", 100}},
       "SP 5.00|QUARTER 8.00|HALF 11.00|END 17.00|FP 17.00 #3"},
      {"NM fixes on a NM exercise", navex("10:00:00", 5, 1, {{27, "10:17:00"}}), 1, {{"SP", 0}, {"HALF", 13.5f}},
       "SP 5.00|HALF 11.00|FP 17.00 #1"},
      {"SP at the start of a name is timed, not counted", navex("10:00:00", 5, 50000, leg120), 50000,
       {{"SP", 0}, {"SPIRE", 30}, {"spring", 40}, {"Spa", 60}, {"CHURCH", 90}},
       "SP 5.00|SPIRE 8.00|spring 9.00|Spa 11.00|CHURCH 14.00|FP 17.00 #2"},
      {"the list ends in leg 2 of 4",
       navex("10:00:00", 5, 50000, {{120, "10:17:00"}, {120, "10:29:00"}, {120, "10:41:00"}, {120, "10:53:00"}}),
       50000, {{"SP", 0}, {"A", 30}, {"TP", 0}, {"B", 60}},
       "SP 5.00|A 8.00|TP 17.00|B 23.00|FP 29.00 #2"},
      {"TP in the last leg ends the list", navex("10:00:00", 5, 50000, leg120), 50000,
       {{"SP", 0}, {"A", 30}, {"tp", 0}, {"NOT FLOWN", 10}},
       "SP 5.00|A 8.00|FP 17.00 #1"},
      {"a leg of length 0: its fixes at its start", navex("10:00:00", 5, 50000, {{0, "10:05:00"}, {120, "10:17:00"}}),
       50000, {{"SP", 0}, {"ON IT", 5}, {"TP", 0}, {"A", 30}},
       "SP 5.00|ON IT 5.00|TP 5.00|A 8.00|FP 17.00 #2"},
      {"an exercise without legs still has its start", navex("10:00:00", 5, 50000, {}), 50000, {{"SP", 0}, {"A", 30}},
       "SP 5.00|FP 5.00 #0"},
      {"a list that ends at once", navex("10:00:00", 5, 50000, leg120), 50000, {}, "SP 5.00|FP 17.00 #0"},
      {"a fix passed at exactly minute 60 is minute 0 of the next hour",
       navex("10:50:00", 5, 50000, {{100, "11:05:00"}}), 50000, {{"SP", 0}, {"HOUR", 50}, {"AFTER", 60}},
       "SP 55.00|HOUR 0.00|AFTER 1.00|FP 5.00 #2"},
      {"a leg that ends at exactly minute 60", navex("10:50:00", 5, 50000, {{100, "11:00:00"}, {100, "11:10:00"}}),
       50000, {{"SP", 0}, {"LAST", 100}, {"TP", 0}, {"AT TP", 0}, {"HALF", 50}},
       "SP 55.00|LAST 0.00|TP 0.00|AT TP 0.00|HALF 5.00|FP 10.00 #3"},
  };
  for (const auto& c : cases) {
    // The pairs carry no end mark, just as the reader leaves it out; running out of pairs ends the
    // list in the current leg.
    StoredFixList fixes{"07", c.fixMapScale, c.pairs};
    EXPECT_EQ(summary(computeInterpolationList(fixes, c.navex)), c.expected) << c.what;
  }
}

TEST(Interpolation, ListFileBytesAndReadingThemBack) {
  StoredFixList fixes{"07", 50000, {{"SP", 0}, {"A", 30}, {"B", 45}, {"TP", 0}, {"C", 6}}};
  // Leg 2 takes 6.5 minutes for 60 mm, so C at 6 mm comes 0.65 minutes after 17.00, that is 39 s
  // later, at 17.39.
  Exercise ex = navex("10:00:00", 5, 50000, {{120, "10:17:00"}, {60, "10:23:30"}});
  ex.navexIdent = "NAVEX'S 07";  // the ident of the NAVEX file names the list
  InterpolationList list = computeInterpolationList(fixes, ex);
  const std::string bytes = writeInterpolationListFile(list);
  // Numbers are written without padding or trailing zeros, so 9.30 stands as 9.3. The end line has
  // a third field, the number of fixes: A, B and C, without SP and TP.
  EXPECT_EQ(bytes,
            "\"NAVEX'S 07\"\r\n"
            "\"SP\",5\r\n"
            "\"A\",8\r\n"
            "\"B\",9.3\r\n"
            "\"TP\",17\r\n"
            "\"C\",17.39\r\n"
            "\"FP\",23.3,3\r\n");

  InterpolationList back = readInterpolationListFile(bytes, kInterpolationListFileName);
  EXPECT_EQ(back.navexIdent, list.navexIdent);
  ASSERT_EQ(back.lines.size(), list.lines.size());
  for (std::size_t i = 0; i < list.lines.size(); ++i) {
    EXPECT_EQ(back.lines[i].text, list.lines[i].text) << i;
    // the value of the written text, in single precision
    EXPECT_EQ(back.lines[i].time, std::stof(listFileNumber(list.lines[i].time))) << i;
    EXPECT_EQ(formatPattern(back.lines[i].time, "##.##"), formatPattern(list.lines[i].time, "##.##")) << i;
  }
  EXPECT_EQ(back.finishTime, 23.3f);
  EXPECT_EQ(back.fixCount, 3);
}

TEST(Interpolation, ListFileNumbersInSinglePrecision) {
  // At most seven significant digits, with no zero before the point and none trailing: 13.2666664
  // becomes 13.26667, 0.05 becomes .05, and a whole number has no point.
  const std::pair<float, const char*> cases[] = {
      {8.0f, "8"},          {9.3f, "9.3"},           {0.3f, ".3"},           {0.05f, ".05"},
      {0.0f, "0"},          {-1.5f, "-1.5"},         {-0.25f, "-.25"},       {59.59f, "59.59"},
      {12.356f, "12.356"},  {13.2666664f, "13.26667"}, {1234567.9f, "1234568"}, {12.594999f, "12.595"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(listFileNumber(value), text) << value;

  // Read back, a time that the seven digits round up prints as the file has it.
  InterpolationList list;
  list.navexIdent = "07";
  // 12.594999 prints as 12.59 but is written as 12.595, and the float read back from that lies
  // just above the tie and prints as 12.60. A printed time can thus change by a second on its way
  // through the file.
  list.lines = {{"SP", 0.3f}, {"X", 12.594999f}, {"Y", -1.5f}};
  list.finishTime = 0.05f;
  list.fixCount = 2;
  InterpolationList back = readInterpolationListFile(writeInterpolationListFile(list), kInterpolationListFileName);
  ASSERT_EQ(back.lines.size(), 3u);
  EXPECT_EQ(back.lines[0].time, 0.3f);
  EXPECT_EQ(formatPattern(list.lines[1].time, "##.##"), "12.59");
  EXPECT_EQ(formatPattern(back.lines[1].time, "##.##"), "12.60");
  EXPECT_EQ(back.lines[2].time, -1.5f);
  EXPECT_EQ(back.finishTime, 0.05f);
}

TEST(Interpolation, ShortListFilesAreFaults) {
  // A complete list needs the ident, the FP line and the count behind the finish time; the last
  // case lacks just the count.
  const char* cases[] = {
      "",
      "\"07\"\r\n",
      "\"07\"\r\n\"SP\",5\r\n\"A\",8\r\n",
      "\"07\"\r\n\"SP\",5\r\n\"FP\",17\r\n",  // without the number of fixes
  };
  for (const char* bytes : cases) {
    try {
      readInterpolationListFile(bytes, kInterpolationListFileName);
      ADD_FAILURE() << "read: " << bytes;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.code(), errc::kInputPastEnd) << bytes;
      // The literal also pins the value of the file name constant that was passed in.
      EXPECT_EQ(fault.place(), "IPEXLST.TMP") << bytes;
    }
  }
}

// The worked example of the flight plan, computed: 1:500000, legs of 50, 74
// and 40 mm, schedule 10:05:00, 10:13:16, 10:23:16 and (after a procedure
// turn) 10:31:21.
Exercise computedWorkedExample() {
  Exercise ex = test::workedExample();
  ex.turningPoints = 2;
  // Fills the schedule and the procedure turns, which the interpolation reads from the exercise.
  computePlan(ex);
  return ex;
}

TEST(Interpolation, WorkedExampleFromTheStoredFixList) {
  Exercise ex = computedWorkedExample();
  // The expected passing times rest on these two values, so a wrong plan stops the test here
  // instead of showing up as wrong interpolation.
  ASSERT_EQ(ex.scheduleTime[3], "10:31:21");
  ASSERT_EQ(ex.legProcedureTurn[3], 1);
  FixList typed{"07", 500000, {{{"CHURCH", 20}, {"SPIRE", 35.5f}}, {{"BRIDGE", 37}}, {{"MAST", 12.35f}}}};
  StoredFixList stored = readFixList(writeFixList(typed), "IPEX07.DTA");
  // CHURCH: 20 of 50 mm of 8:16 are 3 min 18 s, so 8.18. MAST: leg 3 starts at 24:16 after the
  // turn, and 12.35 of 40 mm of 7:05 are 2 min 11 s, so 26.27. SPIRE is timed but not counted
  // because of its first letters, which leaves 3 of the 4 typed fixes.
  EXPECT_EQ(summary(computeInterpolationList(stored, ex)),
            "SP 5.00|CHURCH 8.18|SPIRE 10.52|TP 13.16|BRIDGE 18.16|TP 23.16|MAST 26.27|FP 31.21 #3");
}

// The fix list is read pair by pair as the legs need it: what lies beyond the
// turning point of the last leg is never read, and a list runs past its end
// only when the legs need a pair that is not there.
TEST(Interpolation, FixListReadAsFarAsTheLegsGo) {
  // This file has two legs while the record was computed with three. Leg 2 is therefore the last
  // one, and the finish is the record's schedule time for it, 23.16.
  const std::string navexFile = "\"07\",500000,2,270,20,100,\"10:00:00\",5,4\r\n360,50\r\n90,74\r\n";
  // Breaks off inside leg 2, where the legs still need one more pair; what a case puts behind it
  // decides whether the list can be completed.
  const std::string head = "\"07\",500000,\"SP\",0\r\n\"A\", 20.00\r\n\"TP\",0\r\n\"B\", 37.00\r\n";
  struct Case {
    const char* what;
    std::string fixList;
    const char* expected;  // empty: Fault 62 naming the fix list
  } cases[] = {
      {"the end line", head + "\"FP\",0\r\n", "SP 5.00|A 8.18|TP 13.16|B 18.16|FP 23.16 #2"},
      {"TP in the last leg and no end line", head + "\"TP\",0\r\n",
       "SP 5.00|A 8.18|TP 13.16|B 18.16|FP 23.16 #2"},
      {"TP in the last leg, then a pair without its number", head + "\"TP\",0\r\n\"C\"",
       "SP 5.00|A 8.18|TP 13.16|B 18.16|FP 23.16 #2"},
      {"the list runs out in the last leg", head, ""},
      {"a pair without its number in the last leg", head + "\"C\"", ""},
      {"no pair at all", "\"07\",500000\r\n", ""},
      {"no scale", "\"07\"\r\n", ""},
  };
  for (const Case& c : cases) {
    // Computed anew for each case, so values taken over from the navex file cannot carry on into
    // the next.
    Exercise record = computedWorkedExample();
    try {
      const InterpolationList list =
          interpolateStoredExercise(c.fixList, "A:IPEX07.DTA", navexFile, "A:NAVEX07.DTA", record);
      // A case that expects a fault cannot slip through here: a summary contains at least the FP
      // part, so it never equals the empty text.
      EXPECT_EQ(summary(list), c.expected) << c.what;
    } catch (const Fault& fault) {
      EXPECT_STREQ(c.expected, "") << c.what << ": " << fault.what();
      EXPECT_EQ(fault.code(), errc::kInputPastEnd) << c.what;
      // Two file names go in, and the fault has to name the fix list, not the navex file.
      EXPECT_EQ(fault.place(), "A:IPEX07.DTA") << c.what;
    }
  }
}

TEST(Interpolation, TheRecordTakesOverTheNavexFile) {
  Exercise record = computedWorkedExample();
  record.windDirection = 90;  // the wind in memory is not the file's business
  // Two legs in NM against a record with three legs in mm, so the leg count, the lengths and the
  // scale have to change together.
  Exercise file = navex("11:30:00", 7, 1, {{27, "x"}, {13.5f, "x"}});
  file.navexIdent = "12";
  takeOverNavexValues(record, file);
  EXPECT_EQ(record.navexIdent, "12");
  EXPECT_EQ(record.legCount, 2);
  EXPECT_EQ(record.turningPoints, 1);
  EXPECT_EQ(record.takeOffTime, "11:30:00");
  EXPECT_EQ(record.minutesToStart, 7);
  // Derived rather than copied, as the exercise built above has no start time: 11:30:00 plus 7
  // minutes.
  EXPECT_EQ(record.passStartTime, "11:37:00");
  EXPECT_EQ(record.legMapDistance[1], 27);
  EXPECT_EQ(record.legMapDistance[2], 13.5f);
  // The lengths are NM, so the record's scale says NM too.
  EXPECT_EQ(record.mapScale, 1);
  EXPECT_EQ(record.nmPerMapUnit, 1);
  EXPECT_EQ(record.windDirection, 90);
  // The schedule stays the record's own; entry 3 is kept even though the exercise now has two
  // legs.
  EXPECT_EQ(record.scheduleTime[3], "10:31:21");
}

}  // namespace
}  // namespace korvale
