/*
 * Follows answers from CSV text to printed marks: parseAnswersCsv turns rows into one set of
 * tables per student or into a list of errors by line, markStudents grades the students against a
 * ComputedPlan, and marksCsv or marksText prints the result. The leg count is handed to each of
 * these steps. Parsing is all or nothing, so the tests that go on to mark first assert an empty
 * error list. The kAnswers text feeds the first parsing test and both output tests, so a changed
 * value there moves the expected results in all three.
 */
#include "grading/answers_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvale {
namespace {

// Header in its own order and case, an unknown column, tt and gs, a UTF-8
// mark, CR LF, a quoted name with a comma, a blank line and an empty row.
const char* const kAnswers =
    "\xEF\xBB\xBFLeg, Student ,TH,minutes,seconds,notes,tt,GS\r\n"
    "1,Anna,85.5,7,30,late,045,100\r\n"
    "\r\n"
    "1,\"Berg, Bo\",,,,,,\r\n"
    "2,Anna,.5,007,0,,,\r\n"
    "2,\"Berg, Bo\",360,59,5,,360,\r\n"
    ",,,,,,,\r\n";

// Header names are matched without regard to case or the blanks around them, and the unknown
// column is passed over. The rows of different students may be mixed: they are gathered by name,
// and the students come out in the order they first appear.
TEST(AnswersCsv, TakesEachValueAsTheTableCellHoldsIt) {
  const AnswersParse parsed = parseAnswersCsv(kAnswers, 2);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().line << ": " << parsed.errors.front().message;
  // The indexing below needs both students, so a wrong count has to stop the test here.
  ASSERT_EQ(parsed.students.size(), 2u);

  const StudentAnswers& anna = parsed.students[0];
  EXPECT_EQ(anna.name, "Anna");
  EXPECT_EQ(anna.firstLine, 2);
  EXPECT_EQ(anna.tables.studentHeading[1], 85.5f);
  EXPECT_EQ(anna.tables.studentLegMinutes[1], "07");  // typing 7 shows [07]
  EXPECT_EQ(anna.tables.studentLegSeconds[1], "30");
  // The leading zero of 045 is gone because this table holds numbers, unlike the minute and second
  // cells, which hold text.
  EXPECT_EQ(anna.tables.studentTrack[1], 45);
  EXPECT_EQ(anna.tables.studentGroundSpeed[1], 100);
  EXPECT_EQ(anna.tables.studentHeading[2], 0.5f);
  EXPECT_EQ(anna.tables.studentLegMinutes[2], "07");  // 0, 0, 7 leaves [07]
  EXPECT_EQ(anna.tables.studentLegSeconds[2], "00");  // a typed 0 shows [00]

  const StudentAnswers& bo = parsed.students[1];
  EXPECT_EQ(bo.name, "Berg, Bo");
  EXPECT_EQ(bo.firstLine, 4);
  EXPECT_EQ(bo.tables.studentHeading[1], 0);  // empty cells: nothing typed
  EXPECT_EQ(bo.tables.studentLegMinutes[1], "");
  EXPECT_EQ(bo.tables.studentLegSeconds[1], "");
  EXPECT_EQ(bo.tables.studentHeading[2], 360);
  EXPECT_EQ(bo.tables.studentLegMinutes[2], "59");
  EXPECT_EQ(bo.tables.studentLegSeconds[2], "05");
  EXPECT_EQ(bo.tables.studentTrack[2], 360);
  EXPECT_EQ(bo.tables.studentGroundSpeed[2], 0);
}

// One refused input with the complete list of errors it must give, as line and message in the
// order they come out.
struct Refusal {
  const char* name;
  std::string csv;
  int legs;
  std::vector<std::pair<int, std::string>> errors;
};

// These five columns are required; tt and gs may be absent, as here.
const std::string kHeader = "student,leg,th,minutes,seconds\n";

// Errors come in line order, although a missing leg can be known only after the last row. Within a
// line tt is judged before th and th before gs, whatever the column order. A refused row brings no
// second error for the leg it leaves missing: a lone row with a bad th gives one message. Length
// is checked apart from value, so 085.50 is refused for its 6 characters although 85.5 would fit.
TEST(AnswersCsv, RefusesBadRowsByLineAndKeepsNothing) {
  const Refusal cases[] = {
      {"empty file", "", 2, {{1, "the first line must be the header (student,leg,th,minutes,seconds)"}}},
      {"exercise without legs", kHeader + "Anna,1,90,5,0\n", 0, {{1, "the exercise has no legs to mark"}}},
      {"missing columns", "student,leg,th,Seconds\nAnna,1,90,0\n", 1,
       {{1, "the header has no column \"minutes\""}}},
      {"a column twice", "student,leg,th,minutes,seconds,TH\nAnna,1,90,5,0,91\n", 1,
       {{1, "the column \"th\" appears twice"}}},
      {"header only", kHeader + "\n", 1, {{1, "no answers below the header"}}},
      {"field count", kHeader + "Anna,1,90,5\nAnna,2,90,5,0,x\n", 2,
       {{2, "4 fields, the header has 5"}, {3, "6 fields, the header has 5"}}},
      {"numbers the cells cannot hold",
       "student,leg,th,minutes,seconds,tt,gs\n"
       "Anna,1,085.50,5,0,,\n"
       "Anna,2,360.5,5,0,-5,400\n"
       "Anna,3,9O,5,0,1.2.3,\n",
       3,
       {{2, "th \"085.50\" is longer than 5 characters"},
        {3, "tt \"-5\" is not a number"},
        {3, "th \"360.5\" is above 360"},
        {3, "gs \"400\" is above 360"},
        {4, "tt \"1.2.3\" is not a number"},
        {4, "th \"9O\" is not a number"}}},
      {"leg times the cells cannot hold", kHeader + "Anna,1,90,60,0\nAnna,2,90,5,7.5\nAnna,3,90,:5,\n", 3,
       {{2, "minutes \"60\" is above 59"},
        {3, "seconds \"7.5\" is not a whole number"},
        {4, "minutes \":5\" is not a whole number"}}},
      {"legs outside the exercise", kHeader + "Anna,0,90,5,0\nAnna,3,90,5,0\nAnna,x,90,5,0\nAnna,,90,5,0\n", 2,
       {{2, "leg \"0\" is not a leg of the exercise (1 to 2)"},
        {3, "leg \"3\" is not a leg of the exercise (1 to 2)"},
        {4, "leg \"x\" is not a leg of the exercise (1 to 2)"},
        {5, "leg \"\" is not a leg of the exercise (1 to 2)"}}},
      {"a leg twice, a leg missing", kHeader + "Bo,1,90,5,0\nAnna,1,90,5,0\nAnna,2,90,5,0\nAnna,1,91,5,0\n", 2,
       {{2, "student \"Bo\" has no row for leg 2"}, {5, "student \"Anna\" has leg 1 twice (first on line 3)"}}},
      {"names", kHeader + ",1,90,5,0\n\" \",1,90,5,0\n\"A\x1b[2J\",1,90,5,0\n", 1,
       {{2, "the student's name is empty"},
        {3, "the student's name is empty"},
        {4, "the student's name holds a control character"}}},
      {"quotes", kHeader + "\"Anna,1,90,5,0\n\"Anna\"x,1,90,5,0\n\"An\"\"na\",1,90,5,0\n", 1,
       {{2, "a quoted field does not end on its line"}, {3, "text after the closing quote of a field"}}},
      {"one bad row among good ones", kHeader + "Anna,1,90,5,0\nBo,1,abc,5,0\nCy,1,90,5,0\n", 1,
       {{3, "th \"abc\" is not a number"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnswersParse parsed = parseAnswersCsv(c.csv, c.legs);
    // One bad row drops the good ones as well: in the last case the rows of Anna and Cy are fine,
    // yet no student comes back.
    EXPECT_TRUE(parsed.students.empty());
    std::vector<std::pair<int, std::string>> got;
    // Pairs can be compared as a whole list and printed when they differ, so an extra, missing or
    // misplaced error fails the case.
    for (const auto& e : parsed.errors) got.emplace_back(e.line, e.message);
    EXPECT_EQ(got, c.errors);
  }
}

// A quote inside a quoted name is written twice, both ways: the name read
// from the answers comes out of the marks CSV as it went in.
TEST(AnswersCsv, DoubledQuotesInANameBothWays) {
  // The second name field is six quotes: the outer two enclose it and the inner four are two
  // doubled ones, which leaves a name of two quotes. In the first row the comma stands inside the
  // quotes and does not end the field.
  const std::string csv = "student,leg,th,minutes,seconds\n"
                          "\"Bo \"\"the pen\"\", Berg\",1,90,5,0\n"
                          "\"\"\"\"\"\",1,90,5,0\n";
  const AnswersParse parsed = parseAnswersCsv(csv, 1);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  ASSERT_EQ(parsed.students.size(), 2u);
  EXPECT_EQ(parsed.students[0].name, "Bo \"the pen\", Berg");
  EXPECT_EQ(parsed.students[1].name, "\"\"");
  ComputedPlan plan;
  plan.legHeading[1] = 90;
  plan.legHeadingText[1] = "090";
  plan.legTimeText[1] = "05:00";
  const std::string marks = marksCsv(plan, 1, markStudents(plan, 1, parsed.students));
  // The line break at the front of the search text ties the match to the start of a row, and the 1
  // after the name to the row of leg 1.
  EXPECT_NE(marks.find("\n\"Bo \"\"the pen\"\", Berg\",1,"), std::string::npos) << marks;
  EXPECT_NE(marks.find("\n\"\"\"\"\"\",1,"), std::string::npos) << marks;
}

// The plan keeps each heading as a number and as text, and both have to be set alike by hand. The
// leg times are 450 and 250 seconds; the expected penalties in both output tests rest on them.
ComputedPlan twoLegPlan() {
  ComputedPlan plan;
  plan.legHeading[1] = 87;
  plan.legHeadingText[1] = "087";
  plan.legTimeText[1] = "07:30";
  plan.legHeading[2] = 90;
  plan.legHeadingText[2] = "090";
  plan.legTimeText[2] = "04:10";
  return plan;
}

// A name goes to the marks as it is: letters of any script or code page
// pass, control characters of any kind (C0, DEL, C1 in UTF-8 or alone) are
// refused.
TEST(AnswersCsv, NamesWithoutControlCharacters) {
  // The bytes 0x9d and 0x8e in the CJK name lie in the same range as the lone 0x9b and 0x85, so a
  // check byte by byte would refuse that name too; UTF-8 sequences have to be recognised first.
  // Some literals are split before 2J because a hex escape takes in every hex digit that follows,
  // and 2 is one.
  const struct {
    const char* name;
    bool taken;
  } cases[] = {
      {"Zo\xc3\xab", true},       // Zoë in UTF-8
      {"M\xfcller", true},         // Müller in Latin-1
      {"\xe6\x9d\x8e", true},     // a CJK name
      {"Bo\x1b[2J", false},
      {"Bo\x7f", false},
      {"Bo\xc2\x9b" "2J", false},  // CSI as UTF-8
      {"Bo\x9b" "2J", false},      // CSI as one byte
      {"Bo\x85", false},           // NEL alone
  };
  for (const auto& c : cases) {
    const AnswersParse parsed = parseAnswersCsv(std::string("student,leg,th,minutes,seconds\n") + c.name +
                                                    ",1,90,5,0\n",
                                                1);
    EXPECT_EQ(parsed.errors.empty(), c.taken) << c.name;
    if (c.taken) {
      ASSERT_EQ(parsed.students.size(), 1u);
      // The name is kept byte for byte, with no conversion between encodings.
      EXPECT_EQ(parsed.students[0].name, c.name);
    }
  }
}

// Anna's 0.5 against 90 is 89.5 off, counted as 89: two degrees are free and the other 87 cost 2
// points each, 174. Her 7:00 against 4:10 is 170 seconds off with 5 free, 165. An untyped leg time
// prints as a lone colon. In the totals row the columns are plain sums, such as 346 and 700, while
// the last field is held to 350.
TEST(MarksCsv, LegRowsAndATotalsRowPerStudent) {
  const ComputedPlan plan = twoLegPlan();
  const AnswersParse parsed = parseAnswersCsv(kAnswers, 2);
  ASSERT_TRUE(parsed.errors.empty());
  EXPECT_EQ(marksCsv(plan, 2, markStudents(plan, 2, parsed.students)),
            "student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,time_penalty,total_penalty\n"
            "Anna,1,85.5,087,0,07:30,07:30,0,\n"
            "Anna,2,0.5,090,174,07:00,04:10,165,\n"
            "Anna,,,,174,,,165,339\n"
            "\"Berg, Bo\",1,0,087,170,:,07:30,350,\n"
            "\"Berg, Bo\",2,360,090,176,59:05,04:10,350,\n"
            "\"Berg, Bo\",,,,346,,,700,350\n");
}

// Columns count from 1, hence the minus one. A text replaces as many blanks as it is long, so
// nothing behind it moves. If the row is all blanks the search gives npos, and npos + 1 wraps to
// 0, so the whole row is erased.
std::string rowWith(const std::vector<std::pair<int, std::string>>& texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row.erase(row.find_last_not_of(' ') + 1);
}

TEST(MarksText, TheScreenReportPerStudent) {
  const ComputedPlan plan = twoLegPlan();
  const AnswersParse parsed = parseAnswersCsv(kAnswers, 2);
  ASSERT_TRUE(parsed.errors.empty());
  const std::string headings = rowWith({{18, "TH"}, {33, "PEN"}, {45, "TIME ON LEG"}, {63, "PEN"}});
  const std::string rule = rowWith({{13, std::string(53, '=')}});
  const std::string totalText = "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:";
  // Totals are four characters wide and start one column before the penalties, at 32 and 62, so
  // that the last digits line up in columns 35 and 65. The planned value stands to the left of the
  // student's, and an untyped heading prints as 0.0.
  const std::vector<std::string> expected = {
      "STUDENT: Anna",
      "",
      headings,
      "",
      rowWith({{13, "087"}, {23, " 85.5"}, {33, "  0"}, {43, "07:30"}, {53, "07:30"}, {63, "  0"}}),
      rowWith({{13, "090"}, {23, "  0.5"}, {33, "174"}, {43, "04:10"}, {53, "07:00"}, {63, "165"}}),
      rule,
      rowWith({{32, " 174"}, {62, " 165"}}),
      "",
      rowWith({{13, totalText}, {63, "339"}}),
      "",
      "STUDENT: Berg, Bo",
      "",
      headings,
      "",
      rowWith({{13, "087"}, {23, "  0.0"}, {33, "170"}, {43, "07:30"}, {53, ":"}, {63, "350"}}),
      rowWith({{13, "090"}, {23, "360.0"}, {33, "176"}, {43, "04:10"}, {53, "59:05"}, {63, "350"}}),
      rule,
      rowWith({{32, " 346"}, {62, " 700"}}),
      "",
      rowWith({{13, totalText}, {63, "350"}}),
  };
  std::string want;
  // Every line ends in a line feed, the last included; a blank line parts the students but does
  // not follow the last one.
  for (const auto& line : expected) want += line + "\n";
  EXPECT_EQ(marksText(plan, 2, markStudents(plan, 2, parsed.students)), want);
}

}  // namespace
}  // namespace korvale
