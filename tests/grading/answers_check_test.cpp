// The steps of the answers check one at a time: the header to the places of
// the columns, one row's check, the completeness of the students, the
// second pass; and the bounds on what the messages show.
#include "grading/answers_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvale::answers {
namespace {

using Errors = std::vector<std::pair<int, std::string>>;

Errors errorsOf(ErrorList& list) {
  Errors got;
  for (const AnswersError& e : list.take()) got.emplace_back(e.line, e.message);
  return got;
}

TEST(AnswersHeader, SeparatorAndColumnPlaces) {
  const struct {
    const char* name;
    std::string line;
    bool named;
    std::size_t exercises;
    char separator;
    std::vector<std::optional<std::size_t>> places;  // student, leg, exercise, tt, th, gs, minutes, seconds
    Errors errors;
  } cases[] = {
      {"commas", "student,leg,th,minutes,seconds", false, 1, ',', {0, 1, {}, {}, 2, {}, 3, 4}, {}},
      {"semicolons, another order and case", " Seconds ;MINUTES;th;Leg;student;gs;tt", false, 1, ';',
       {4, 3, {}, 6, 2, 5, 1, 0}, {}},
      {"tabs and an unknown column", "notes\tstudent\tleg\tth\tminutes\tseconds", false, 1, '\t',
       {1, 2, {}, {}, 3, {}, 4, 5}, {}},
      {"a semicolon inside quotes does not count", "\"a;b;c;d\",student,leg,th,minutes,seconds", false, 1, ',',
       {1, 2, {}, {}, 3, {}, 4, 5}, {}},
      {"a comma in a semicolon header's column", "student;leg;th;minutes;seconds;notes, late", false, 1, ';',
       {0, 1, {}, {}, 2, {}, 3, 4}, {}},
      {"the exercise column when named", "exercise;student;leg;th;minutes;seconds", true, 2, ';',
       {1, 2, 0, {}, 3, {}, 4, 5}, {}},
      {"the exercise column ignored when not named", "exercise,student,leg,th,minutes,seconds", false, 1, ',',
       {1, 2, {}, {}, 3, {}, 4, 5}, {}},
      {"several exercises need the column", "student,leg,th,minutes,seconds", true, 2, ',', {},
       {{1, "the header has no column \"exercise\", which says whose exercise a row is when several exercise "
            "files are given"}}},
      {"missing and doubled columns", "student;th;TH;minutes", false, 1, ';', {},
       {{1, "the column \"th\" appears twice"},
        {1, "the header has no column \"leg\""},
        {1, "the header has no column \"seconds\""}}},
      {"empty", "  ", false, 1, ',', {}, {{1, "the first line must be the header (student,leg,th,minutes,seconds)"}}},
      {"another separator", "student|leg|th|minutes|seconds", false, 1, ',', {},
       {{1, "the header has none of the columns student, leg, th, minutes, seconds (the fields are separated by "
            "commas, semicolons or tabs)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorList errors;
    const std::optional<Header> header = readHeader(c.line, c.named, c.exercises, errors);
    EXPECT_EQ(errorsOf(errors), c.errors);
    if (c.places.empty()) {
      EXPECT_FALSE(header);
      continue;
    }
    ASSERT_TRUE(header);
    EXPECT_EQ(header->separator, c.separator);
    const ColumnPlaces& p = header->places;
    const std::vector<std::optional<std::size_t>> got = {p.student, p.leg,       p.exercise,       p.track.at,
                                                         p.heading.at, p.speed.at, p.minutes.at, p.seconds.at};
    EXPECT_EQ(got, c.places);
  }
}

TEST(AnswersFields, SplitBySeparatorWithTheQuotingRules) {
  const struct {
    std::string line;
    char separator;
    std::vector<std::string> fields;  // empty: refused
  } cases[] = {
      {"Anna, 1 ,85.5", ',', {"Anna", "1", "85.5"}},
      {"\"Berg, Bo\";1;85,5", ';', {"Berg, Bo", "1", "85,5"}},
      {"\"Bo \"\"the pen\"\"\"\t\t3", '\t', {"Bo \"the pen\"", "", "3"}},
      {" a \t b\tc", '\t', {"a", "b", "c"}},
      {"\" x \";y", ';', {" x ", "y"}},
      {"\"open;y", ';', {}},
      {"\"closed\"x;y", ';', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string problem;
    const auto fields = splitFields(c.line, c.separator, problem);
    if (c.fields.empty()) {
      EXPECT_FALSE(fields);
      EXPECT_FALSE(problem.empty());
    } else {
      ASSERT_TRUE(fields) << problem;
      EXPECT_EQ(*fields, c.fields);
    }
  }
}

TEST(AnswersCells, ADecimalCommaOnlyWhereTheCommaSeparatesNothing) {
  const struct {
    const char* text;
    char separator;
    std::optional<float> value;
  } cases[] = {
      {"85,5", ';', 85.5f}, {"85,5", '\t', 85.5f}, {"85.5", ';', 85.5f},   {",5", ';', 0.5f},
      {"85,5", ',', {}},    {"8,5,5", ';', {}},    {"360,5", ';', {}},     {"085,50", ';', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.separator);
    std::string problem;
    EXPECT_EQ(cellNumber("th", c.text, c.separator, problem), c.value) << problem;
  }
}

TEST(AnswersMessages, AFieldIsCutAfterFortyCharacters) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Anna", "\"Anna\""},
      {std::string(40, 'x'), "\"" + std::string(40, 'x') + "\""},
      {std::string(41, 'x'), "\"" + std::string(40, 'x') + "...\""},
      {std::string(10 * 1024 * 1024, 'x'), "\"" + std::string(40, 'x') + "...\""},
      // characters, not bytes: 41 times ë (two bytes each) is cut after the 40th whole one
      {[] { std::string s; for (int i = 0; i < 41; ++i) s += "\xc3\xab"; return s; }(),
       [] { std::string s = "\""; for (int i = 0; i < 40; ++i) s += "\xc3\xab"; return s + "...\""; }()},
      {"A\x1b[2J", "\"A\xe2\x86\x90[2J\""},  // Esc as its glyph
  };
  for (const auto& c : cases) EXPECT_EQ(shownField(c.text), c.shown) << c.text.substr(0, 50);
}

TEST(AnswersMessages, TheFirstTwentyByLineThenHowManyMore) {
  ErrorList errors;
  for (int line = 100; line < 1100; ++line) errors.add(line, "row " + std::to_string(line));
  errors.add(3, "early");  // after the rows, as the completeness check adds them
  int made = 0;
  errors.addMade(5000, [&] { ++made; return std::string("late"); });
  EXPECT_EQ(made, 0);  // a message not shown is never made
  EXPECT_EQ(errors.count(), 1002u);
  const std::vector<AnswersError> shown = errors.take();
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(shown[0].line, 3);
  EXPECT_EQ(shown[1].line, 100);
  EXPECT_EQ(shown[19].line, 118);
  EXPECT_EQ(shown[20].line, 0);
  EXPECT_EQ(shown[20].message, "982 more errors not shown");
  ErrorList few;
  few.add(2, "a");
  few.add(2, "b");
  EXPECT_EQ(errorsOf(few), (Errors{{2, "a"}, {2, "b"}}));
}

// The rows through the check and the completeness step, the way the file
// check runs them, against two exercises.
struct Checked {
  Errors errors;
  std::vector<std::pair<std::string, std::uint32_t>> students;  // name, exercise
};
Checked checkRows(const std::string& csv, const std::vector<AnswersExercise>& exercises) {
  ErrorList errors;
  const std::size_t end = csv.find('\n');
  const std::optional<Header> header = readHeader(csv.substr(0, end), true, exercises.size(), errors);
  EXPECT_TRUE(header);
  RowChecker rows(csv, *header, exercises, errors);
  int line = 1;
  for (std::size_t at = end + 1; at < csv.size(); at = csv.find('\n', at) + 1) {
    const std::size_t lineEnd = csv.find('\n', at);
    rows.check(std::string_view(csv).substr(at, lineEnd - at), static_cast<std::uint32_t>(at), ++line);
    if (lineEnd == std::string::npos) break;
  }
  rows.checkComplete();
  Checked checked{errorsOf(errors), {}};
  for (const StudentRows& s : rows.students().all())
    checked.students.emplace_back(std::string(rows.students().name(s)), s.exercise);
  return checked;
}

const std::vector<AnswersExercise> kTwo = {{"a/NAVEX01.DTA", "01", 2}, {"b/NAVEX02.DTA", "02", 1}};

TEST(AnswersRows, EachRowCheckedAndEachStudentComplete) {
  const std::string header = "exercise;student;leg;th;minutes;seconds\n";
  const struct {
    const char* name;
    std::string rows;
    Errors errors;
    std::vector<std::pair<std::string, std::uint32_t>> students;
  } cases[] = {
      {"good rows, interleaved", "01;Al;2;90;5;0\n02;Bo;1;;;\n01;Al;1;80,5;4;9\n", {}, {{"Al", 0}, {"Bo", 1}}},
      {"a leg twice, a leg missing", "01;Al;1;90;5;0\n01;Al;1;91;5;0\n", 
       {{2, "student \"Al\" has no row for leg 2"}, {3, "student \"Al\" has leg 1 twice (first on line 2)"}},
       {{"Al", 0}}},
      {"a leg of another exercise", "02;Bo;2;90;5;0\n", {{2, "leg \"2\" is not a leg of exercise 02 (1 to 1)"}},
       {{"Bo", 1}}},
      {"a student on two exercises", "01;Al;1;90;5;0\n02;Al;1;90;5;0\n01;Al;2;90;5;0\n",
       {{3, "student \"Al\" is on exercise 01 (line 2), not 02"}}, {{"Al", 0}}},
      {"fields and values", "01;Al;1;90;5\n01;Al;1;abc;60;0\n01;Al;2;;;\n",
       {{2, "5 fields, the header has 6"}, {3, "th \"abc\" is not a number"}, {3, "minutes \"60\" is above 59"}},
       {{"Al", 0}}},
      {"names", "01;;1;90;5;0\n01;\"A\x1b\";1;90;5;0\n", 
       {{2, "the student's name is empty"}, {3, "the student's name holds a control character"}}, {}},
      {"unknown idents: one line each, with its rows",
       "07;Al;1;90;5;0\n07;Al;2;90;5;0\n09;Bo;1;90;5;0\n07;Cy;1;90;5;0\n;Di;1;90;5;0\n",
       {{2, "exercise \"07\" is none of the exercise files given (3 rows)"},
        {4, "exercise \"09\" is none of the exercise files given (1 row)"},
        {6, "the row names no exercise (1 row)"}},
       {}},
      {"nothing below the header", "\n;;;;;\n", {{1, "no answers below the header"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked checked = checkRows(header + c.rows, kTwo);
    EXPECT_EQ(checked.errors, c.errors);
    EXPECT_EQ(checked.students, c.students);
  }
}

TEST(AnswersRows, TheSecondPassReadsEachStudentsRowsAgain) {
  const std::string csv = "exercise\tstudent\tleg\tth\tminutes\tseconds\n"
                          "01\tAl\t2\t90\t5\t0\n"
                          "02\tBo\t1\t\t\t\n"
                          "01\tAl\t1\t80,5\t4\t9\n";
  ErrorList errors;
  const std::optional<Header> header = readHeader(csv.substr(0, csv.find('\n')), true, 2, errors);
  ASSERT_TRUE(header);
  RowChecker rows(csv, *header, kTwo, errors);
  std::uint32_t at = static_cast<std::uint32_t>(csv.find('\n') + 1);
  for (int line = 2; at < csv.size(); ++line) {
    const auto end = static_cast<std::uint32_t>(csv.find('\n', at));
    rows.check(std::string_view(csv).substr(at, end - at), at, line);
    at = end + 1;
  }
  rows.checkComplete();
  ASSERT_TRUE(errors.empty());
  std::vector<StudentAnswers> got;
  eachStudent(csv, *header, kTwo, rows.students(), [&](const StudentAnswers& s) { got.push_back(s); });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "Al");
  EXPECT_EQ(got[0].firstLine, 2);
  EXPECT_EQ(got[0].exercise, 0u);
  EXPECT_EQ(got[0].tables.studentHeading[1], 80.5f);
  EXPECT_EQ(got[0].tables.studentLegMinutes[1], "04");
  EXPECT_EQ(got[0].tables.studentLegSeconds[1], "09");
  EXPECT_EQ(got[0].tables.studentHeading[2], 90);
  EXPECT_EQ(got[0].tables.studentLegSeconds[2], "00");
  EXPECT_EQ(got[1].name, "Bo");
  EXPECT_EQ(got[1].exercise, 1u);
  EXPECT_EQ(got[1].tables.studentLegMinutes[1], "");
}

// Many students: the index keeps each name once and finds it again.
TEST(AnswersRows, TheStudentIndexFindsEveryName) {
  StudentIndex index;
  for (std::uint32_t s = 0; s < 5000; ++s) index.find("Student " + std::to_string(s), s + 2, s % 3);
  ASSERT_EQ(index.all().size(), 5000u);
  for (std::uint32_t s = 0; s < 5000; s += 7) {
    const StudentRows& rows = index.find("Student " + std::to_string(s), 99999, 9);
    EXPECT_EQ(rows.firstLine, s + 2);
    EXPECT_EQ(rows.exercise, s % 3);
  }
  EXPECT_EQ(index.all().size(), 5000u);
  EXPECT_EQ(index.name(index.all()[4321]), "Student 4321");
}

}  // namespace
}  // namespace korvale::answers
