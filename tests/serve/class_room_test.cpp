// A class's plans: the cell rules, the answers file as mark reads it, a
// restart and a submission cut short by a crash.
#include <gtest/gtest.h>

#include "grading/answers_csv.h"
#include "grading/penalties.h"
#include "serve/class_room.h"
#include "serve/serve_support.h"

namespace korvale {
namespace {

using test::servedExercise;
using test::TempDir;

std::vector<FormField> plan(const std::string& name, std::vector<std::pair<std::string, std::string>> cells,
                            const std::string& exercise = "0") {
  std::vector<FormField> form = {{"exercise", exercise}, {"student", name}};
  for (auto& [field, value] : cells) form.push_back({field, value});
  return form;
}

struct Room {
  explicit Room(TempDir& dir, std::vector<ServeExercise> exercises = {servedExercise("07")},
                std::vector<std::string> classList = {})
      : file(dir.file("answers.csv")), room(std::move(exercises), std::move(classList), ReportsWhen::AtOnce, file) {
    notes = room.load();
  }
  SubmitOutcome submit(const std::vector<FormField>& form) { return room.submit({form}).front(); }
  AnswersFile file;
  ClassRoom room;
  std::vector<std::string> notes;
};

struct CellCase {
  std::string field, typed;
  std::string problem;  // "" when the cell takes it
};

TEST(ClassRoom, RefusesBesideTheCellWhatTheTableWouldDrop) {
  const std::vector<CellCase> cases = {
      {"th1", "85.5", ""},     {"th1", "360", ""},   {"th1", ".5", ""},     {"th1", "087", ""},
      {"th1", "361", "\"361\" is above 360"},        {"th1", "123456", "\"123456\" is longer than 5 characters"},
      {"th1", "1.2.3", "\"1.2.3\" is not a number"}, {"th1", "9O", "\"9O\" is not a number"},
      {"gs2", "-5", "\"-5\" is not a number"},       {"tt3", "3 6", "\"3 6\" is not a number"},
      {"mm1", "7", ""},        {"mm1", "007", ""},   {"ss3", "59", ""},
      {"mm1", "60", "\"60\" is above 59"},           {"ss2", "7.5", "\"7.5\" is not a whole number"},
  };
  for (const CellCase& c : cases) {
    TempDir dir;
    Room r(dir);
    const SubmitOutcome o = r.submit(plan("Ann", {{c.field, c.typed}}));
    if (c.problem.empty()) {
      EXPECT_EQ(o.kind, SubmitOutcome::Kind::Stored) << c.field << "=" << c.typed << ": " << o.message;
    } else {
      ASSERT_EQ(o.kind, SubmitOutcome::Kind::BadCells) << c.field << "=" << c.typed;
      ASSERT_EQ(o.problems.size(), 1u);
      EXPECT_EQ(o.problems[0].message, c.problem);
      EXPECT_EQ(planCellField(o.problems[0].cell, o.problems[0].leg), c.field);
      EXPECT_TRUE(r.room.plans().empty());
    }
  }
}

TEST(ClassRoom, StoresWhatMarkReadsAndMarksItAsMarkDoes) {
  TempDir dir;
  Room r(dir);
  // Known mistakes: TH 345 against 348 (3 off: 2 points), 100 against 090
  // (10 off: 16 points), leg 3 heading right; times 08:22 (6 s: 1 point),
  // 10:00, 07:00 (5 s: none).
  const SubmitOutcome o = r.submit(plan("Ann, \"the pilot\" <b>", {{"tt1", "360"}, {"th1", "345"}, {"gs1", "87"},
                                                                   {"mm1", "8"}, {"ss1", "22"}, {"th2", "100"},
                                                                   {"mm2", "10"}, {"ss2", "0"}, {"th3", "211"},
                                                                   {"mm3", "07"}, {"ss3", "00"}}));
  ASSERT_EQ(o.kind, SubmitOutcome::Kind::Stored) << o.message;
  const StoredPlan& p = r.room.plans().at(o.student);
  EXPECT_EQ(p.headingTotal, 18);
  EXPECT_EQ(p.timeTotal, 1);
  EXPECT_EQ(p.total, 19);

  const std::string file = dir.read("answers.csv");
  EXPECT_EQ(file.substr(0, file.find('\n') + 1), "student,leg,tt,th,gs,minutes,seconds,submitted\n");
  EXPECT_NE(file.find("\"Ann, \"\"the pilot\"\" <b>\",1,360,345,87,08,22,"), std::string::npos) << file;
  // The file read as mark reads it gives the same student and marks.
  const ServeExercise e = servedExercise("07");
  const AnswersParse parsed = parseAnswersCsv(file, {AnswersExercise{e.file, e.exercise.navexIdent, e.legs}});
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  ASSERT_EQ(parsed.students.size(), 1u);
  EXPECT_EQ(parsed.students[0].name, "Ann, \"the pilot\" <b>");
  const MarkingResults marks = computePenalties(e.exercise.plan(), parsed.students[0].tables, e.legs);
  EXPECT_EQ(marks.totalPenalty, p.total);
  EXPECT_EQ(marks.headingPenalty[2], 16);
}

TEST(ClassRoom, OnePlanAStudentUnlessReopened) {
  TempDir dir;
  Room r(dir, {servedExercise("07"), servedExercise("08")});
  ASSERT_EQ(r.submit(plan("Ann", {{"th1", "348"}})).kind, SubmitOutcome::Kind::Stored);
  const SubmitOutcome again = r.submit(plan("Ann", {{"th1", "300"}}));
  EXPECT_EQ(again.kind, SubmitOutcome::Kind::Refused);
  EXPECT_EQ(again.message, "Ann has already submitted a plan for exercise 07. A second plan is taken only when "
                           "your instructor reopens yours.");
  // Not under the other exercise either: mark takes one exercise a student.
  EXPECT_EQ(r.submit(plan("Ann", {{"th1", "300"}}, "1")).kind, SubmitOutcome::Kind::Refused);
  // Two of one name in one batch: the second is refused.
  const auto both = r.room.submit({plan("Bob", {}), plan("Bob", {})});
  EXPECT_EQ(both[0].kind, SubmitOutcome::Kind::Stored);
  EXPECT_EQ(both[1].kind, SubmitOutcome::Kind::Refused);

  ASSERT_TRUE(r.room.reopen("Ann"));
  ASSERT_EQ(r.submit(plan("Ann", {{"th1", "300"}}, "1")).kind, SubmitOutcome::Kind::Stored);
  ASSERT_EQ(r.room.plans().size(), 2u);
  EXPECT_EQ(r.room.plans().back().name, "Ann");
  EXPECT_EQ(r.room.plans().back().exercise, 1u);
  // The file holds the new plan only, and mark reads it.
  const std::string file = dir.read("answers.csv");
  EXPECT_EQ(file.find("07,Ann,"), std::string::npos) << file;
  std::vector<AnswersExercise> named;
  for (const ServeExercise& e : r.room.exercises()) named.push_back({e.file, e.exercise.navexIdent, e.legs});
  const AnswersParse parsed = parseAnswersCsv(file, named);
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(parsed.students.size(), 2u);
}

TEST(ClassRoom, BadFormsAreRefusedWhole) {
  const std::vector<std::pair<std::vector<FormField>, std::string>> cases = {
      {{{"student", "Ann"}}, "the form names no exercise"},
      {{{"exercise", "1"}, {"student", "Ann"}}, "the form names no exercise of this class"},
      {{{"exercise", "-0"}, {"student", "Ann"}}, "the form names no exercise of this class"},
      {{{"exercise", "0"}, {"student", "Ann"}, {"th9", "1"}}, "the form has a field that is not a cell of this exercise"},
      {{{"exercise", "0"}, {"student", "Ann"}, {"path", "/etc/passwd"}},
       "the form has a field that is not a cell of this exercise"},
      {{{"exercise", "0"}, {"student", "A\x1b[2Jnn"}}, "the name holds a control character"},
  };
  for (const auto& [form, message] : cases) {
    TempDir dir;
    Room r(dir);
    const SubmitOutcome o = r.submit(form);
    EXPECT_EQ(o.kind, SubmitOutcome::Kind::BadForm) << message;
    EXPECT_EQ(o.message, message);
  }
}

TEST(ClassRoom, TracksGivenExercisesHaveNoTrackCell) {
  TempDir dir;
  Room r(dir, {servedExercise("#3")});
  EXPECT_EQ(r.submit(plan("Ann", {{"tt1", "360"}})).kind, SubmitOutcome::Kind::BadForm);
  EXPECT_EQ(r.submit(plan("Ann", {{"th1", "348"}})).kind, SubmitOutcome::Kind::Stored);
}

TEST(ClassRoom, NamesComeFromTheClassListWhenThereIsOne) {
  TempDir dir;
  Room r(dir, {servedExercise("07")}, {"Ann", "Bob <x>", "Cy"});
  EXPECT_EQ(r.submit(plan("Dan", {})).kind, SubmitOutcome::Kind::BadForm);
  EXPECT_EQ(r.submit(plan("", {})).kind, SubmitOutcome::Kind::BadCells);
  EXPECT_EQ(r.submit(plan("Bob <x>", {})).kind, SubmitOutcome::Kind::Stored);
  EXPECT_EQ(r.room.missing(), (std::vector<std::string>{"Ann", "Cy"}));
}

TEST(ClassRoom, ARestartGoesOnWithTheClass) {
  TempDir dir;
  float annTotal = 0;
  {
    Room r(dir);
    ASSERT_EQ(r.submit(plan("Ann", {{"th1", "345"}, {"mm1", "8"}, {"ss1", "22"}})).kind, SubmitOutcome::Kind::Stored);
    annTotal = r.room.plans()[0].headingTotal;
    ASSERT_EQ(r.submit(plan("Bob", {{"th1", "348"}})).kind, SubmitOutcome::Kind::Stored);
  }
  const std::string before = dir.read("answers.csv");
  Room again(dir);
  EXPECT_TRUE(again.notes.empty());
  ASSERT_EQ(again.room.plans().size(), 2u);
  EXPECT_EQ(again.room.plans()[0].name, "Ann");
  EXPECT_EQ(again.room.plans()[0].headingTotal, annTotal);
  EXPECT_EQ(again.room.plans()[0].submittedAt, again.room.plans()[0].submittedAt.substr(0, 19));
  EXPECT_FALSE(again.room.plans()[0].submittedAt.empty());
  EXPECT_EQ(again.submit(plan("Ann", {})).kind, SubmitOutcome::Kind::Refused);
  EXPECT_EQ(again.submit(plan("Cy", {})).kind, SubmitOutcome::Kind::Stored);
  EXPECT_EQ(dir.read("answers.csv").substr(0, before.size()), before);
}

TEST(ClassRoom, AClassWithoutPlansGoesOnToo) {
  TempDir dir;
  { Room r(dir); }
  Room again(dir);
  EXPECT_TRUE(again.room.plans().empty());
  EXPECT_EQ(again.submit(plan("Ann", {})).kind, SubmitOutcome::Kind::Stored);
}

TEST(ClassRoom, ASubmissionCutShortIsDroppedAtStart) {
  TempDir dir;
  {
    Room r(dir);
    ASSERT_EQ(r.submit(plan("Ann", {{"th1", "345"}})).kind, SubmitOutcome::Kind::Stored);
  }
  const std::string whole = dir.read("answers.csv");
  struct Cut {
    std::string tail;  // what a crash left after Ann's rows
    std::string note;
  };
  const std::vector<Cut> cuts = {
      {"Bob,1,,34", "dropped a torn last line (9 bytes)"},
      {"Bob,1,,348,,,,2027-01-04 10:00:00\n", "dropped the last 1 row"},
      {"Bob,1,,348,,,,2027-01-04 10:00:00\nBob,2,,09", "dropped the last 1 row"},
      {"Bob,1,,348,,,,2027-01-04 10:00:00\nBob,2,,090,,,,2027-01-04 10:00:00\nBob,3,", "dropped the last 2 rows"},
  };
  for (const Cut& cut : cuts) {
    dir.write("answers.csv", whole + cut.tail);
    Room r(dir);
    ASSERT_EQ(r.room.plans().size(), 1u) << cut.tail;
    std::string notes;
    for (const std::string& n : r.notes) notes += n + "\n";
    EXPECT_NE(notes.find(cut.note), std::string::npos) << notes;
    EXPECT_EQ(dir.read("answers.csv"), whole) << cut.tail;
    EXPECT_EQ(r.submit(plan("Bob", {})).kind, SubmitOutcome::Kind::Stored);
  }
}

TEST(ClassRoom, RefusesToContinueAFileOfAnotherKind) {
  const std::vector<std::string> files = {
      "student,leg,th,minutes,seconds\nAnn,1,348,8,16\n",                          // typed by hand
      "exercise,student,leg,tt,th,gs,minutes,seconds,submitted\n",               // another class's
      "student,leg,tt,th,gs,minutes,seconds,submitted\nAnn,9,,1,,,,x\nAnn,1,,1,,,,x\n",  // damaged in the middle
  };
  for (const std::string& content : files) {
    TempDir dir;
    dir.write("answers.csv", content);
    AnswersFile file(dir.file("answers.csv"));
    ClassRoom room({servedExercise("07")}, {}, ReportsWhen::AtOnce, file);
    EXPECT_THROW(room.load(), ClassFileError) << content;
    EXPECT_EQ(dir.read("answers.csv"), content);
  }
}

TEST(ClassRoom, ANewFileGetsItsHeaderAndIsLocked) {
  TempDir dir;
  Room r(dir);
  EXPECT_EQ(dir.read("answers.csv"), "student,leg,tt,th,gs,minutes,seconds,submitted\n");
  EXPECT_THROW(AnswersFile second(dir.file("answers.csv")), AnswersFileError);
}

}  // namespace
}  // namespace korvale
