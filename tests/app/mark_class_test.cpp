// `korvale mark` for a class that flew different exercises: one answers file
// whose `exercise` column says which of the exercise files a row belongs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace korvale {
namespace {

using test::linesOf;
using test::runKorvale;
using test::TempDir;

// A student of the class: the exercise they flew and their answers per leg
// (th, minutes, seconds).
struct Student {
  std::string name;
  int exercise;  // 0 for #0
  std::vector<std::array<std::string, 3>> legs;
};

int legCountOf(const std::string& exerciseFile) {
  // "#0",1,7,... : the third field
  const std::size_t first = exerciseFile.find(',');
  return std::stoi(exerciseFile.substr(exerciseFile.find(',', first + 1) + 1));
}

// A small deterministic generator of plausible and implausible answers.
struct Answers {
  unsigned state = 12345;
  unsigned next(unsigned below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  }
  std::array<std::string, 3> leg() {
    std::string th = next(6) == 0 ? "" : std::to_string(next(361));
    if (next(5) == 0) th += ".5";
    return {th, std::to_string(next(16)), next(7) == 0 ? "" : std::to_string(next(60))};
  }
};

std::string ident(int exercise) { return "#" + std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[exercise]); }
std::string fileOf(int exercise) { return "class/NAVEX" + ident(exercise) + ".DTA"; }

// A class of `count` exercises (made by korvale auto) and three students on
// each, their rows in the order given.
struct MixedClass {
  TempDir dir;
  int count;
  std::vector<Student> students;

  explicit MixedClass(int exercises) : count(exercises) {
    std::filesystem::create_directory(dir.file("class"));
    const test::Run made = runKorvale(dir, "auto --count " + std::to_string(count) + " --tas 95 --seed 77 --into class");
    EXPECT_EQ(made.status, 0) << made.err;
    Answers answers;
    for (int s = 0; s < 3 * count; ++s) {
      Student student{"Student " + std::to_string(s) + (s % 4 == 1 ? ", Jr" : ""), s % count, {}};
      const int legs = legCountOf(dir.read(fileOf(student.exercise)));
      for (int leg = 0; leg < legs; ++leg) student.legs.push_back(answers.leg());
      students.push_back(student);
    }
  }

  static std::string csvName(const std::string& name) {
    return name.find(',') == std::string::npos ? name : "\"" + name + "\"";
  }

  // The rows of the students with `exercise` (all when -1), without the
  // exercise column: what marking that exercise alone takes.
  std::string singleCsv(int exercise) const {
    std::string csv = "student,leg,th,minutes,seconds\n";
    for (const Student& s : students) {
      if (s.exercise != exercise) continue;
      for (std::size_t leg = 0; leg < s.legs.size(); ++leg)
        csv += csvName(s.name) + "," + std::to_string(leg + 1) + "," + s.legs[leg][0] + "," + s.legs[leg][1] + "," +
               s.legs[leg][2] + "\n";
    }
    return csv;
  }

  static std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  }

  // Every row, the exercise column named by ident, file name (in another
  // case) and path in turn, the legs of the students interleaved.
  std::string mixedCsv() const {
    std::string csv = "Exercise,seconds,minutes,th,leg,student\n";
    std::size_t longest = 0;
    for (const Student& s : students) longest = std::max(longest, s.legs.size());
    for (std::size_t leg = longest; leg-- > 0;)
      for (std::size_t i = 0; i < students.size(); ++i) {
        const Student& s = students[i];
        if (leg >= s.legs.size()) continue;
        const std::string exercise = (i + leg) % 3 == 0   ? ident(s.exercise)
                                     : (i + leg) % 3 == 1 ? "navex" + lower(ident(s.exercise)) + ".dta"
                                                          : fileOf(s.exercise);
        csv += exercise + "," + s.legs[leg][2] + "," + s.legs[leg][1] + "," + s.legs[leg][0] + "," +
               std::to_string(leg + 1) + "," + csvName(s.name) + "\n";
      }
    return csv;
  }

  std::string allFiles() const {
    std::string files;
    for (int e = count; e-- > 0;) files += " '" + fileOf(e) + "'";  // in another order than the rows
    return files;
  }
};

// The report blocks of a text output by student: "STUDENT: name" up to the
// blank line before the next student.
std::map<std::string, std::vector<std::string>> reportsByStudent(const std::string& text) {
  std::map<std::string, std::vector<std::string>> reports;
  std::string current;
  for (const std::string& line : linesOf(text)) {
    if (line.rfind("STUDENT: ", 0) == 0) {
      current = line.substr(9);
      continue;
    }
    reports[current].push_back(line);
  }
  for (auto& [name, lines] : reports)
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return reports;
}

TEST(MarkMixedClass, EachStudentIsMarkedAsMarkingTheirExerciseAlone) {
  MixedClass c(5);
  c.dir.write("mixed.csv", c.mixedCsv());
  const test::Run csv = runKorvale(c.dir, "mark --csv --answers mixed.csv" + c.allFiles());
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  const test::Run text = runKorvale(c.dir, "mark --answers mixed.csv" + c.allFiles());
  ASSERT_EQ(text.status, 0) << text.err;

  const std::vector<std::string> mixedRows = linesOf(csv.out);
  ASSERT_FALSE(mixedRows.empty());
  EXPECT_EQ(mixedRows[0],
            "file,ident,student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,time_penalty,total_penalty");
  const auto mixedReports = reportsByStudent(text.out);

  std::vector<std::string> expectedRows = {mixedRows[0]};
  std::size_t students = 0;
  for (int e = 0; e < c.count; ++e) {
    SCOPED_TRACE(fileOf(e));
    c.dir.write("alone.csv", c.singleCsv(e));
    const test::Run aloneCsv = runKorvale(c.dir, "mark --csv --answers alone.csv '" + fileOf(e) + "'");
    ASSERT_EQ(aloneCsv.status, 0) << aloneCsv.err;
    const test::Run aloneText = runKorvale(c.dir, "mark --answers alone.csv '" + fileOf(e) + "'");
    ASSERT_EQ(aloneText.status, 0) << aloneText.err;

    // Every CSV row of the student, totals included, as alone, behind its exercise.
    const std::vector<std::string> aloneRows = linesOf(aloneCsv.out);
    for (std::size_t r = 1; r < aloneRows.size(); ++r) {
      const std::string row = fileOf(e) + "," + ident(e) + "," + aloneRows[r];
      EXPECT_NE(std::find(mixedRows.begin(), mixedRows.end(), row), mixedRows.end()) << row;
    }
    // Every report as alone, with its exercise named under the student.
    for (const auto& [name, lines] : reportsByStudent(aloneText.out)) {
      ++students;
      auto mixed = mixedReports.find(name);
      ASSERT_NE(mixed, mixedReports.end()) << name;
      std::vector<std::string> expected = lines;
      expected.insert(expected.begin(), "EXERCISE: " + ident(e) + " (" + fileOf(e) + ")");
      EXPECT_EQ(mixed->second, expected) << name;
    }
    expectedRows.insert(expectedRows.end(), aloneRows.begin() + 1, aloneRows.end());
  }
  EXPECT_EQ(students, c.students.size());
  EXPECT_EQ(mixedReports.size(), c.students.size());
  EXPECT_EQ(mixedRows.size(), expectedRows.size());  // nothing else
}

TEST(MarkMixedClass, EachPrintedReportIsHeadedByTheStudentsExercise) {
  MixedClass c(4);
  c.dir.write("mixed.csv", c.mixedCsv());
  const test::Run printed = runKorvale(c.dir, "mark --cp437 --answers mixed.csv" + c.allFiles());
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::size_t pages = 0, start = 0;
  for (std::size_t end; (end = printed.out.find('\f', start)) != std::string::npos; start = end + 1) {
    const std::string page = printed.out.substr(start, end - start);
    ++pages;
    const Student* student = nullptr;
    for (const Student& s : c.students)
      if (page.find("STUDENT: " + s.name + "\r\n") != std::string::npos) student = &s;
    ASSERT_NE(student, nullptr) << page;
    EXPECT_NE(page.find("NAVEX " + ident(student->exercise) + " "), std::string::npos) << page;
    // and the same report as the text output of the student's exercise alone
    c.dir.write("alone.csv", c.singleCsv(student->exercise));
    const test::Run alone = runKorvale(c.dir, "mark --cp437 --answers alone.csv '" + fileOf(student->exercise) + "'");
    EXPECT_NE(alone.out.find(page.substr(page.find('*'))), std::string::npos) << student->name;  // from the title box on
  }
  EXPECT_EQ(pages, c.students.size());
}

TEST(MarkMixedClass, OneExerciseWithTheColumnOrWithoutIt) {
  MixedClass c(1);
  c.dir.write("alone.csv", c.singleCsv(0));
  c.dir.write("mixed.csv", c.mixedCsv());
  const test::Run alone = runKorvale(c.dir, "mark --csv --answers alone.csv 'class/NAVEX#0.DTA'");
  const test::Run mixed = runKorvale(c.dir, "mark --csv --answers mixed.csv 'class/NAVEX#0.DTA'");
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  // Without the column the output is what it has always been.
  EXPECT_EQ(linesOf(alone.out)[0],
            "student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,time_penalty,total_penalty");
  const std::vector<std::string> aloneRows = linesOf(alone.out), mixedRows = linesOf(mixed.out);
  ASSERT_EQ(aloneRows.size(), mixedRows.size());
  std::vector<std::string> sortedAlone(aloneRows.begin() + 1, aloneRows.end());
  std::vector<std::string> sortedMixed;
  for (std::size_t r = 1; r < mixedRows.size(); ++r) {
    const std::string prefix = "class/NAVEX#0.DTA,#0,";
    ASSERT_EQ(mixedRows[r].rfind(prefix, 0), 0u) << mixedRows[r];
    sortedMixed.push_back(mixedRows[r].substr(prefix.size()));
  }
  std::sort(sortedAlone.begin(), sortedAlone.end());
  std::sort(sortedMixed.begin(), sortedMixed.end());
  EXPECT_EQ(sortedAlone, sortedMixed);
}

TEST(MarkMixedClass, RowsThatFitNoExerciseAreNamedAndNothingIsWritten) {
  MixedClass c(3);
  // An exercise of fewer than 8 legs, for a leg that another exercise has.
  int shortExercise = -1;
  for (int e = 0; e < c.count; ++e)
    if (legCountOf(c.dir.read(fileOf(e))) < 8) shortExercise = e;
  ASSERT_GE(shortExercise, 0) << "the seed makes no exercise below 8 legs";
  const int shortLegs = legCountOf(c.dir.read(fileOf(shortExercise)));

  std::filesystem::create_directory(c.dir.file("other"));
  std::filesystem::copy_file(c.dir.file(fileOf(0)), c.dir.file("other/NAVEX#0.DTA"));

  const struct {
    const char* what;
    std::string csv;
    std::string files;
    std::vector<std::string> errors;  // the beginnings of lines on standard error (legs left out are named too)
  } cases[] = {
      {"an exercise not on the command line",
       "exercise,student,leg,th,minutes,seconds\n#0,Al,1,90,8,20\n#7,Bo,1,90,8,20\n", c.allFiles(),
       {"korvale: mixed.csv:3: exercise \"#7\" is none of the exercise files given"}},
      {"an empty exercise cell", "exercise,student,leg,th,minutes,seconds\n,Al,1,90,8,20\n", c.allFiles(),
       {"korvale: mixed.csv:2: the row names no exercise"}},
      {"a student on two exercises",
       "exercise,student,leg,th,minutes,seconds\n#0,Al,1,90,8,20\n#1,Al,2,90,8,20\n", c.allFiles(),
       {"korvale: mixed.csv:3: student \"Al\" is on exercise #0 (line 2), not #1"}},
      {"a leg the student's exercise does not have",
       "exercise,student,leg,th,minutes,seconds\n" + ident(shortExercise) + ",Al," + std::to_string(shortLegs + 1) +
           ",90,8,20\n",
       c.allFiles(),
       {"korvale: mixed.csv:2: leg \"" + std::to_string(shortLegs + 1) + "\" is not a leg of exercise " + ident(shortExercise) + " (1 to " +
        std::to_string(shortLegs) + ")"}},
      {"an ident that two files have",
       "exercise,student,leg,th,minutes,seconds\n#0,Al,1,90,8,20\n", c.allFiles() + " other/NAVEX#0.DTA",
       {"korvale: mixed.csv:2: exercise \"#0\" is the ident of class/NAVEX#0.DTA and other/NAVEX#0.DTA"}},
      {"several exercise files and no exercise column", c.singleCsv(0), c.allFiles(),
       {"korvale: mixed.csv:1: the header has no column \"exercise\", which says whose exercise a row is when "
        "several exercise files are given"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    c.dir.write("mixed.csv", k.csv);
    const test::Run r = runKorvale(c.dir, "mark --answers mixed.csv" + k.files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> err = linesOf(r.err);
    for (const std::string& expected : k.errors)
      EXPECT_TRUE(std::any_of(err.begin(), err.end(), [&](const std::string& line) { return line.rfind(expected, 0) == 0; }))
          << expected << "\n" << r.err;
  }

  // The two files of ident #0 apart by their paths.
  c.dir.write("mixed.csv", "exercise,student,leg,th,minutes,seconds\nother/NAVEX#0.DTA,Al,1,90,8,20\n");
  std::string rest;
  for (int leg = 2; leg <= legCountOf(c.dir.read(fileOf(0))); ++leg)
    rest += "other/NAVEX#0.DTA,Al," + std::to_string(leg) + ",90,8,20\n";
  c.dir.write("mixed.csv", c.dir.read("mixed.csv") + rest);
  const test::Run apart = runKorvale(c.dir, "mark --csv --answers mixed.csv" + c.allFiles() + " other/NAVEX#0.DTA");
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(linesOf(apart.out)[1].rfind("other/NAVEX#0.DTA,#0,Al,1,", 0), 0u) << apart.out;
}

// The path as given goes first: a row naming the exercise file given as
// NAVEX#0.DTA is that file's, though class/NAVEX#0.DTA has the same file
// name (and a name in another case, which only the file names match, is
// for both and refused).
TEST(MarkMixedClass, AnExerciseNamedByItsPathBesideASameNamedFile) {
  MixedClass c(2);
  std::filesystem::copy_file(c.dir.file(fileOf(1)), c.dir.file("NAVEX#0.DTA"));  // #1's exercise under #0's name
  const int legs = legCountOf(c.dir.read("NAVEX#0.DTA"));
  auto rows = [&](const std::string& exercise) {
    std::string csv = "exercise,student,leg,th,minutes,seconds\n";
    for (int leg = 1; leg <= legs; ++leg) csv += exercise + ",Al," + std::to_string(leg) + ",90,8,20\n";
    return csv;
  };
  const std::string files = c.allFiles() + " NAVEX#0.DTA";
  c.dir.write("mixed.csv", rows("NAVEX#0.DTA"));
  const test::Run byPath = runKorvale(c.dir, "mark --csv --answers mixed.csv" + files);
  ASSERT_EQ(byPath.status, 0) << byPath.err;
  const std::vector<std::string> marked = linesOf(byPath.out);
  ASSERT_EQ(marked.size(), 2u + static_cast<std::size_t>(legs));
  for (std::size_t r = 1; r < marked.size(); ++r) EXPECT_EQ(marked[r].rfind("NAVEX#0.DTA,#1,Al,", 0), 0u) << marked[r];

  c.dir.write("mixed.csv", rows("navex#0.dta"));
  const test::Run byName = runKorvale(c.dir, "mark --csv --answers mixed.csv" + files);
  EXPECT_EQ(byName.status, 1);
  EXPECT_EQ(byName.err, "korvale: mixed.csv:2: exercise \"navex#0.dta\" is the file name of " + fileOf(0) +
                            " and NAVEX#0.DTA; name the exercise by its path (" + std::to_string(legs) + " rows)\n");
}

// Rows of exercises that were not given: one line for each ident named,
// at its first row, with its number of rows.
TEST(MarkMixedClass, ExercisesNotGivenAreNamedOnceEach) {
  MixedClass c(1);
  std::string csv = "exercise,student,leg,th,minutes,seconds\n";
  for (int s = 0; s < 8; ++s)
    for (const char* exercise : {"#7", "#8", "#9"}) csv += std::string(exercise) + ",S" + std::to_string(s) + ",1,90,8,20\n";
  csv += "#9,Z,1,90,8,20\n";
  c.dir.write("mixed.csv", csv);
  const test::Run r = runKorvale(c.dir, "mark --answers mixed.csv" + c.allFiles());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "korvale: mixed.csv:2: exercise \"#7\" is none of the exercise files given (8 rows)\n"
            "korvale: mixed.csv:3: exercise \"#8\" is none of the exercise files given (8 rows)\n"
            "korvale: mixed.csv:4: exercise \"#9\" is none of the exercise files given (9 rows)\n");
}

}  // namespace
}  // namespace korvale
