/*
 * Checks how a student's flight plan is marked and shown: computePenalties compares a
 * StudentTables with a ComputedPlan leg by leg, penaltyReport places the marks as texts at rows
 * and columns, and reportLines turns those into plain lines. The load helper fills both tables
 * from compact Leg rows for the marking and report tests. Legs are stored from index 1, and the
 * count handed in limits how many are marked. The report takes plan, tables and count again beside
 * the marks, so all four have to belong together. Emptying the student's tables is tested apart
 * from this path.
 */
#include "grading/penalties.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "grading/penalty_report.h"
#include "core/time_text.h"

namespace korvale {
namespace {

// One leg of a marking case: the plan, what the student typed, and the marks.
struct Leg {
  float plannedHeading;
  float typedHeading;          // 0: nothing typed
  const char* plannedTime;     // MM:SS
  const char* typedMinutes;    // as the cell holds it, "" nothing typed
  const char* typedSeconds;
  // From here on the fields are expected results. The load helper does not read them, so tests
  // that check the marks in another way leave them at 0 and empty.
  float headingPenalty;
  float timePenalty;
  // Minutes and seconds joined by a colon, an empty cell adding nothing: 07 without seconds gives
  // 07: and no entry at all gives a lone colon.
  const char* studentLegTime;
};

// The two column totals are plain sums over the legs. The total is their sum held to 350, so it
// can be lower than a column, as with 600, 0 and 350.
struct MarkingCase {
  const char* name;
  std::vector<Leg> legs;
  float headingTotal;
  float timeTotal;
  float total;
  // Set when the total is above 5 points; exactly 5 gives no tone.
  bool tone;
};

// Entries beyond the given legs keep what the tables held before, so callers pass newly made ones.
void load(const std::vector<Leg>& legs, ComputedPlan& plan, StudentTables& student) {
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const std::size_t k = i + 1;
    plan.legHeading[k] = legs[i].plannedHeading;
    // A heading of 87 becomes a blank followed by 87, and toThreeDigits makes 087 of it, the text
    // the report rows expect. The cast cuts off any fraction.
    plan.legHeadingText[k] = toThreeDigits(" " + std::to_string(static_cast<int>(legs[i].plannedHeading)));
    plan.legTimeText[k] = legs[i].plannedTime;
    student.studentHeading[k] = legs[i].typedHeading;
    student.studentLegMinutes[k] = legs[i].typedMinutes;
    student.studentLegSeconds[k] = legs[i].typedSeconds;
  }
}

// Heading differences are cut to whole degrees; 2 are free and each further one costs 2 points,
// reaching the cap of 350 at 177 degrees. Leg times are free up to 5 seconds early or late, then
// cost a point a second, reaching the cap at 355. Empty entries count as 0: 07 without seconds
// against 7:30 is 30 seconds off, 25 points, and an untyped heading against 359 is 1 degree off
// and free.
TEST(ComputePenalties, HeadingsLegTimesTotalsAndTone) {
  const MarkingCase cases[] = {
      {"85.5 against 87: d = 1", {{87, 85.5f, "07:30", "07", "30", 0, 0, "07:30"}}, 0, 0, 0, false},
      {"84 against 87: d = 3", {{87, 84, "07:30", "07", "30", 2, 0, "07:30"}}, 2, 0, 2, false},
      {"358 against 3: the short way round", {{358, 3, "07:30", "07", "30", 6, 0, "07:30"}}, 6, 0, 6, true},
      {"3 against 358", {{3, 358, "07:30", "07", "30", 6, 0, "07:30"}}, 6, 0, 6, true},
      {"untyped against 359", {{359, 0, "07:30", "07", "30", 0, 0, "07:30"}}, 0, 0, 0, false},
      {"untyped against 90", {{90, 0, "07:30", "07", "30", 176, 0, "07:30"}}, 176, 0, 176, true},
      {"3.5 degrees off is 3, not rounded", {{87, 83.5f, "07:30", "07", "30", 2, 0, "07:30"}}, 2, 0, 2, false},
      {"2.99 degrees off is 2", {{90, 87.01f, "07:30", "07", "30", 0, 0, "07:30"}}, 0, 0, 0, false},
      {"176 degrees off", {{180, 4, "07:30", "07", "30", 348, 0, "07:30"}}, 348, 0, 348, true},
      {"177 degrees off", {{180, 3, "07:30", "07", "30", 350, 0, "07:30"}}, 350, 0, 350, true},
      {"179 degrees off is capped", {{180, 1, "07:30", "07", "30", 350, 0, "07:30"}}, 350, 0, 350, true},
      {"180.5 off rounds down to 180", {{360, 179.5f, "07:30", "07", "30", 350, 0, "07:30"}}, 350, 0, 350, true},
      {"7:30 against [07]:[36]", {{87, 87, "07:30", "07", "36", 0, 1, "07:36"}}, 0, 1, 1, false},
      {"7:30 against [07]:[35]", {{87, 87, "07:30", "07", "35", 0, 0, "07:35"}}, 0, 0, 0, false},
      {"7:30 against [07]:[24]", {{87, 87, "07:30", "07", "24", 0, 1, "07:24"}}, 0, 1, 1, false},
      {"65 seconds off across the minute", {{87, 87, "07:30", "08", "35", 0, 60, "08:35"}}, 0, 60, 60, true},
      {"untyped leg time: planned seconds - 5", {{87, 87, "02:00", "", "", 0, 115, ":"}}, 0, 115, 115, true},
      {"untyped leg time: at most 350", {{87, 87, "07:30", "", "", 0, 350, ":"}}, 0, 350, 350, true},
      {"only the minutes typed", {{87, 87, "07:30", "07", "", 0, 25, "07:"}}, 0, 25, 25, true},
      {"355 seconds off", {{87, 87, "10:00", "04", "05", 0, 350, "04:05"}}, 0, 350, 350, true},
      {"356 seconds off is capped", {{87, 87, "10:00", "04", "04", 0, 350, "04:04"}}, 0, 350, 350, true},
      {"three legs of 200: columns uncapped, total 350",
       {{102, 0, "05:00", "05", "00", 200, 0, "05:00"},
        {102, 0, "05:00", "05", "00", 200, 0, "05:00"},
        {102, 0, "05:00", "05", "00", 200, 0, "05:00"}},
       600, 0, 350, true},
      {"both columns add up",
       {{100, 90, "05:00", "05", "30", 16, 25, "05:30"}, {200, 200, "06:00", "06", "00", 0, 0, "06:00"}},
       16, 25, 41, true},
      {"exactly 5 points: no tone",
       {{90, 87, "05:00", "05", "08", 2, 3, "05:08"}}, 2, 3, 5, false},
      {"6 points: tone", {{90, 87, "05:00", "05", "09", 2, 4, "05:09"}}, 2, 4, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that a case with three legs leaves nothing behind for the next.
    ComputedPlan plan;
    StudentTables student;
    load(c.legs, plan, student);
    const MarkingResults marks = computePenalties(plan, student, static_cast<int>(c.legs.size()));
    for (std::size_t i = 0; i < c.legs.size(); ++i) {
      EXPECT_EQ(marks.headingPenalty[i + 1], c.legs[i].headingPenalty) << "leg " << i + 1;
      EXPECT_EQ(marks.timePenalty[i + 1], c.legs[i].timePenalty) << "leg " << i + 1;
      EXPECT_EQ(marks.studentLegTime[i + 1], c.legs[i].studentLegTime) << "leg " << i + 1;
    }
    EXPECT_EQ(marks.headingPenaltyTotal, c.headingTotal);
    EXPECT_EQ(marks.timePenaltyTotal, c.timeTotal);
    EXPECT_EQ(marks.totalPenalty, c.total);
    EXPECT_EQ(marks.toneDue(), c.tone);
  }
}

// Differences past 180 degrees are measured the short way round: 181 to 190
// degrees off cost less than the cap, each 2 points below the one before.
TEST(ComputePenalties, HeadingsMoreThanHalfARoundOff) {
  // For 360 against 170 the difference is 190, the short way is 360 - 190 = 170, and (170 - 2) * 2
  // gives 336 points. The last two pairs swap planned and typed heading, which must not change the
  // result.
  const struct {
    float planned, typed, points;
  } cases[] = {
      {5, 186, 350},   // 181 off: 179 the short way, still the cap
      {5, 189, 348},   // 184 off: 176
      {360, 175, 346}, {360, 174, 344}, {360, 173, 342}, {360, 172, 340}, {360, 171, 338},
      {360, 170, 336},  // 190 off: 170
      {10, 195, 346}, {195, 10, 346},  // either side
  };
  for (const auto& c : cases) {
    ComputedPlan plan;
    StudentTables student;
    load({{c.planned, c.typed, "05:00", "05", "00", 0, 0, ""}}, plan, student);
    EXPECT_EQ(computePenalties(plan, student, 1).headingPenalty[1], c.points) << c.planned << " against " << c.typed;
  }
}

// Leg 2 has nothing typed and would cost 176 points for its heading and 295 for its time if it
// were marked. With a count of 1 its entries have to stay as a new result holds them and add
// nothing to the total.
TEST(ComputePenalties, MarksOnlyTheExercisesLegs) {
  ComputedPlan plan;
  StudentTables student;
  load({{90, 90, "05:00", "05", "00", 0, 0, ""}, {90, 0, "05:00", "", "", 0, 0, ""}}, plan, student);
  const MarkingResults marks = computePenalties(plan, student, 1);
  EXPECT_EQ(marks.headingPenalty[2], 0);
  EXPECT_EQ(marks.timePenalty[2], 0);
  EXPECT_EQ(marks.studentLegTime[2], "");
  EXPECT_EQ(marks.totalPenalty, 0);
}

// An 80-column row from texts at their columns, trailing blanks removed.
std::string rowWith(const std::vector<std::pair<int, std::string>>& texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row.erase(row.find_last_not_of(' ') + 1);
}

// Leg 1 is 1.5 degrees off, counted as 1 and free, and 6 seconds off for 1 point. Leg 2 has
// nothing typed: 90 degrees cost 176 and 250 seconds cost 245. The columns add up to 176 and 246,
// and their sum of 422 is held to 350.
TEST(PenaltyReport, RowsColumnsAndForegrounds) {
  ComputedPlan plan;
  StudentTables student;
  load({{87, 85.5f, "07:30", "07", "36", 0, 0, ""}, {90, 0, "04:10", "", "", 0, 0, ""}}, plan, student);
  const MarkingResults marks = computePenalties(plan, student, 2);
  const PenaltyReport report = penaltyReport(plan, student, marks, 2);

  // The numbers at the right are screen rows. The report starts at row 5, so the index of a line
  // is its row minus 5.
  const std::vector<std::string> expected = {
      rowWith({{18, "TH"}, {33, "PEN"}, {45, "TIME ON LEG"}, {63, "PEN"}}),                                   // 5
      "",                                                                                                    // 6
      rowWith({{13, "087"}, {23, " 85.5"}, {33, "  0"}, {43, "07:30"}, {53, "07:36"}, {63, "  1"}}),         // 7
      rowWith({{13, "090"}, {23, "  0.0"}, {33, "176"}, {43, "04:10"}, {53, ":"}, {63, "245"}}),             // 8
      rowWith({{13, std::string(53, '=')}}),                                                                 // 9
      rowWith({{32, " 176"}, {62, " 246"}}),                                                                 // 10
      "",                                                                                                    // 11
      rowWith({{13, "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:"}, {63, "350"}}),                       // 12
  };
  // The last row moves with the leg count: legs start at row 7, and the rule, the totals, a blank
  // and the final line follow them. Two legs end at row 12, three at row 13.
  EXPECT_EQ(report.lastRow, 12);
  EXPECT_EQ(reportLines(report), expected);

  // The penalties, the rule and the totals stand out; the rest is normal.
  for (const ReportText& t : report.texts) {
    // Rows 7 and 8 are the two leg rows of this case; another number of legs would need other
    // bounds here and in the row 9 test below.
    const bool penaltyColumn = t.row >= 7 && t.row <= 8 && (t.column == 33 || t.column == 63);
    const ReportInk want = penaltyColumn || t.row >= 9 ? ReportInk::Message : ReportInk::Normal;
    EXPECT_EQ(t.ink, want) << "row " << t.row << " column " << t.column << " [" << t.text << "]";
  }

  Settings settings;
  settings.normalForeground = 2.5f;   // colours are whole numbers: halves to even
  settings.messageForeground = 13.5f;
  // It takes both halves to pin the rule: rounding up would give 3 for 2.5, and rounding down
  // would give 13 for 13.5.
  EXPECT_EQ(reportForeground(ReportInk::Normal, settings), 2);
  EXPECT_EQ(reportForeground(ReportInk::Message, settings), 14);
}

TEST(PenaltyReport, ThreeLegsOfTwoHundred) {
  ComputedPlan plan;
  StudentTables student;
  load({{102, 0, "05:00", "05", "00", 0, 0, ""},
        {102, 0, "05:00", "05", "00", 0, 0, ""},
        {102, 0, "05:00", "05", "00", 0, 0, ""}},
       plan, student);
  const auto lines = reportLines(penaltyReport(plan, student, computePenalties(plan, student, 3), 3));
  // The lines are indexed below, so a report of another length has to stop the test here.
  ASSERT_EQ(lines.size(), 9u);
  // With three legs the column sums are in row 11 and the total in row 13. The 600 is shown in
  // full, while the total is held to 350.
  EXPECT_EQ(lines[11 - 5], rowWith({{32, " 600"}, {62, "   0"}}));
  EXPECT_EQ(lines[13 - 5], rowWith({{13, "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:"}, {63, "350"}}));
}

// The leg 1 entry decides for its whole table: if it is filled the table is emptied, otherwise the
// later legs stay. The five tables are judged apart, so heading and seconds typed in leg 1 clear
// those two and leave track, ground speed and minutes alone.
TEST(ClearStudentTables, EachTableByItsLegOneEntry) {
  struct Case {
    const char* name;
    float track, heading, groundSpeed;  // leg 1
    const char* minutes;
    const char* seconds;
  };
  const Case cases[] = {
      {"everything typed in leg 1", 45, 90, 100, "05", "30"},
      {"nothing typed in leg 1", 0, 0, 0, "", ""},
      {"heading and seconds typed in leg 1", 0, 90, 0, "", "30"},
      {"track and minutes typed in leg 1", 45, 0, 0, "05", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StudentTables s;
    s.studentTrack[1] = c.track;
    s.studentHeading[1] = c.heading;
    s.studentGroundSpeed[1] = c.groundSpeed;
    s.studentLegMinutes[1] = c.minutes;
    s.studentLegSeconds[1] = c.seconds;
    // Leg 2 is the first one after the deciding entry and leg 11 the highest leg, so clearing that
    // stops short shows up.
    for (std::size_t k : {std::size_t{2}, std::size_t{11}}) {
      s.studentTrack[k] = 10;
      s.studentHeading[k] = 20;
      s.studentGroundSpeed[k] = 30;
      s.studentLegMinutes[k] = "04";
      s.studentLegSeconds[k] = "05";
    }
    clearStudentTables(s);
    // The loop covers the whole table from index 0, so a stray value in an entry that was never
    // filled fails too.
    for (std::size_t k = 0; k < kLegTableSize; ++k) {
      const bool other = k == 2 || k == 11;
      // The 10 survives only if leg 1 of this table was 0. Leg 1 itself ends at 0 either way,
      // cleared or never filled.
      EXPECT_EQ(s.studentTrack[k], other && c.track == 0 ? 10 : 0) << k;
      EXPECT_EQ(s.studentHeading[k], other && c.heading == 0 ? 20 : 0) << k;
      EXPECT_EQ(s.studentGroundSpeed[k], other && c.groundSpeed == 0 ? 30 : 0) << k;
      // A first character of 0 means that the text is empty, the counterpart of the zero test for
      // the number tables.
      EXPECT_EQ(s.studentLegMinutes[k], other && *c.minutes == 0 ? "04" : "") << k;
      EXPECT_EQ(s.studentLegSeconds[k], other && *c.seconds == 0 ? "05" : "") << k;
    }
  }
}

}  // namespace
}  // namespace korvale
