// The steps of the check of a submitted form, each on its own: which
// exercise, the fields of its form, the name, the cells, one plan a student.
#include <gtest/gtest.h>

#include "serve/class_room.h"
#include "serve/serve_support.h"

namespace korvale {
namespace {

using test::servedExercise;

TEST(FormSteps, TheExerciseFieldNamesOneOfTheClass) {
  struct Case {
    std::vector<FormField> form;
    std::size_t index;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {{{"exercise", "0"}}, 0, ""},
      {{{"exercise", "1"}}, 1, ""},
      {{{"student", "Ann"}, {"exercise", "01"}}, 1, ""},
      {{{"student", "Ann"}}, 0, "the form names no exercise"},
      {{}, 0, "the form names no exercise"},
      {{{"exercise", "2"}}, 0, "the form names no exercise of this class"},
      {{{"exercise", ""}}, 0, "the form names no exercise of this class"},
      {{{"exercise", "-0"}}, 0, "the form names no exercise of this class"},
      {{{"exercise", "+1"}}, 0, "the form names no exercise of this class"},
      {{{"exercise", " 1"}}, 0, "the form names no exercise of this class"},
      {{{"exercise", "1x"}}, 0, "the form names no exercise of this class"},
      {{{"exercise", "07"}}, 0, "the form names no exercise of this class"},
      {{{"exercise", "99999999999999999999999"}}, 0, "the form names no exercise of this class"},
  };
  for (const Case& c : cases) {
    const FormExercise got = formExercise(c.form, 2);
    const std::string typed = c.form.empty() ? "(none)" : c.form.back().value;
    EXPECT_EQ(got.refusal, c.refusal) << typed;
    if (c.refusal.empty()) {
      EXPECT_EQ(got.index, c.index) << typed;
    }
  }
}

TEST(FormSteps, EveryFieldIsACellOfTheExercisesForm) {
  const ServeExercise typed = servedExercise("07");
  const ServeExercise given = servedExercise("#3");  // tracks given: no TT cells
  ASSERT_EQ(typed.legs, 3);
  ASSERT_EQ(given.legs, 3);
  struct Case {
    std::string field;
    bool typedTracks, givenTracks;
  };
  const std::vector<Case> cases = {
      {"exercise", true, true}, {"student", true, true}, {"tt1", true, false}, {"tt3", true, false},
      {"th1", true, true},      {"gs2", true, true},     {"mm3", true, true},  {"ss1", true, true},
      {"th0", false, false},    {"th4", false, false},   {"TH1", false, false}, {"th1 ", false, false},
      {"th", false, false},     {"", false, false},      {"leg1", false, false}, {"path", false, false},
  };
  for (const Case& c : cases) {
    const std::vector<FormField> form = {{"exercise", "0"}, {"student", "Ann"}, {c.field, "1"}};
    EXPECT_EQ(onlyFieldsOf(form, typed), c.typedTracks) << "'" << c.field << "'";
    EXPECT_EQ(onlyFieldsOf(form, given), c.givenTracks) << "'" << c.field << "' (tracks given)";
  }
  EXPECT_TRUE(onlyFieldsOf({}, typed));
}

TEST(FormSteps, TheNameIsTrimmedAndCheckedBesideItsCell) {
  const std::vector<std::string> noList;
  const std::vector<std::string> list = {"Ann", "Bob <x>", "Zoë"};
  std::string sixty, sixtyOne;
  for (int i = 0; i < 60; ++i) sixty += "ë";  // characters, not bytes
  sixtyOne = sixty + "x";
  struct Case {
    std::optional<std::string> typed;  // nothing: no "student" field
    const std::vector<std::string>* classList;
    std::string name, problem, refusal;
  };
  const std::vector<Case> cases = {
      {"Ann", &noList, "Ann", "", ""},
      {" \tAnn Lee\t ", &noList, "Ann Lee", "", ""},
      {"<script>", &noList, "<script>", "", ""},
      {sixty, &noList, sixty, "", ""},
      {sixtyOne, &noList, sixtyOne, "The name is longer than 60 characters.", ""},
      {"", &noList, "", "Type your name.", ""},
      {"  \t ", &noList, "", "Type your name.", ""},
      {std::nullopt, &noList, "", "Type your name.", ""},
      {"", &list, "", "Choose your name.", ""},
      {"A\tB", &noList, "A\tB", "", "the name holds a control character"},
      {"A\x1b[2J", &noList, "A\x1b[2J", "", "the name holds a control character"},
      {sixtyOne + "\x7f", &noList, sixtyOne + "\x7f", "", "the name holds a control character"},
      {" Bob <x> ", &list, "Bob <x>", "", ""},
      {"Zoë", &list, "Zoë", "", ""},
      {"ann", &list, "ann", "", "the name is not one of the class list"},
      {"Dan", &list, "Dan", "", "the name is not one of the class list"},
  };
  for (const Case& c : cases) {
    std::vector<FormField> form = {{"exercise", "0"}};
    if (c.typed) form.push_back({"student", *c.typed});
    const FormName got = formName(form, *c.classList);
    const std::string label = c.typed ? "'" + *c.typed + "'" : "(no field)";
    EXPECT_EQ(got.name, c.name) << label;
    EXPECT_EQ(got.refusal, c.refusal) << label;
    if (c.problem.empty()) {
      EXPECT_FALSE(got.problem) << label;
    } else {
      ASSERT_TRUE(got.problem) << label;
      EXPECT_EQ(got.problem->message, c.problem) << label;
      EXPECT_EQ(got.problem->leg, 0) << label;
    }
  }
}

// The tables after one cell was taken, for the case's expectation.
StudentTables withCell(PlanCell cell, int leg, float number, const std::string& time) {
  StudentTables t;
  const auto k = static_cast<std::size_t>(leg);
  switch (cell) {
    case PlanCell::Track: t.studentTrack[k] = number; break;
    case PlanCell::Heading: t.studentHeading[k] = number; break;
    case PlanCell::Speed: t.studentGroundSpeed[k] = number; break;
    case PlanCell::Minutes: t.studentLegMinutes[k] = time; break;
    case PlanCell::Seconds: t.studentLegSeconds[k] = time; break;
  }
  return t;
}

void expectSameTables(const StudentTables& got, const StudentTables& want, const std::string& label) {
  EXPECT_EQ(got.studentTrack, want.studentTrack) << label;
  EXPECT_EQ(got.studentHeading, want.studentHeading) << label;
  EXPECT_EQ(got.studentGroundSpeed, want.studentGroundSpeed) << label;
  EXPECT_EQ(got.studentLegMinutes, want.studentLegMinutes) << label;
  EXPECT_EQ(got.studentLegSeconds, want.studentLegSeconds) << label;
}

TEST(FormSteps, ACellGoesIntoItsOwnPlaceOfTheTables) {
  struct Case {
    std::string typed;
    PlanCell cell;
    int leg;
    float number;       // what a number cell holds after it
    std::string time;   // what a time cell holds after it
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"360", PlanCell::Track, 1, 360, "", ""},
      {" 085 ", PlanCell::Heading, 2, 85, "", ""},
      {"\t.5", PlanCell::Heading, 3, 0.5f, "", ""},
      {"87.5", PlanCell::Speed, 1, 87.5f, "", ""},
      {"", PlanCell::Heading, 2, 0, "", ""},
      {"7", PlanCell::Minutes, 1, 0, "07", ""},
      {" 007", PlanCell::Minutes, 3, 0, "07", ""},
      {"59 ", PlanCell::Seconds, 2, 0, "59", ""},
      {"0", PlanCell::Seconds, 1, 0, "00", ""},
      {"", PlanCell::Seconds, 1, 0, "", ""},
      {"361", PlanCell::Heading, 1, 0, "", "\"361\" is above 360"},
      {"123456", PlanCell::Track, 2, 0, "", "\"123456\" is longer than 5 characters"},
      {"-5", PlanCell::Speed, 3, 0, "", "\"-5\" is not a number"},
      {"3 6", PlanCell::Heading, 1, 0, "", "\"3 6\" is not a number"},
      {"60", PlanCell::Minutes, 2, 0, "", "\"60\" is above 59"},
      {"7.5", PlanCell::Seconds, 3, 0, "", "\"7.5\" is not a whole number"},
  };
  for (const Case& c : cases) {
    const std::string label = planCellField(c.cell, c.leg) + "='" + c.typed + "'";
    StudentTables tables;
    const std::optional<CellProblem> problem = takeCell(c.typed, c.cell, c.leg, tables);
    if (c.problem.empty()) {
      EXPECT_FALSE(problem) << label << ": " << problem->message;
      expectSameTables(tables, withCell(c.cell, c.leg, c.number, c.time), label);
    } else {
      ASSERT_TRUE(problem) << label;
      EXPECT_EQ(problem->message, c.problem) << label;
      EXPECT_EQ(problem->leg, c.leg) << label;
      EXPECT_EQ(problem->cell, c.cell) << label;
      expectSameTables(tables, StudentTables{}, label);  // a refused cell leaves the tables as they were
    }
  }
}

TEST(FormSteps, TheCellsAreTakenLegByLegInTabOrder) {
  const std::vector<FormField> form = {{"ss2", "61"}, {"th1", "400"}, {"tt1", "x"},  {"mm3", "7"},
                                       {"gs2", "90"}, {"th2", "..."}, {"tt3", "12"}};
  struct Case {
    std::string ident;
    std::vector<std::string> problems;  // the fields, in order
  };
  const std::vector<Case> cases = {
      {"07", {"tt1", "th1", "th2", "ss2"}},
      {"#3", {"th1", "th2", "ss2"}},  // no TT cells: what the form holds for them is not taken
  };
  for (const Case& c : cases) {
    const ServeExercise e = servedExercise(c.ident);
    StudentTables tables;
    std::vector<CellProblem> problems = {{0, PlanCell::Heading, "the name's, kept first"}};
    takeCells(form, e, tables, problems);
    ASSERT_EQ(problems.size(), c.problems.size() + 1) << c.ident;
    EXPECT_EQ(problems[0].message, "the name's, kept first");
    for (std::size_t i = 0; i < c.problems.size(); ++i)
      EXPECT_EQ(planCellField(problems[i + 1].cell, problems[i + 1].leg), c.problems[i]) << c.ident;
    EXPECT_EQ(tables.studentGroundSpeed[2], 90) << c.ident;
    EXPECT_EQ(tables.studentLegMinutes[3], "07") << c.ident;
    EXPECT_EQ(tables.studentTrack[3], c.ident == "07" ? 12 : 0) << c.ident;
  }
}

TEST(FormSteps, OnePlanAStudentUnlessReopened) {
  const std::vector<ServeExercise> exercises = {servedExercise("07"), servedExercise("08")};
  StoredPlan stored;
  stored.name = "Ann";
  stored.exercise = 1;
  StoredPlan reopened = stored;
  reopened.reopened = true;
  const std::string second = ". A second plan is taken only when your instructor reopens yours.";
  struct Case {
    std::string name;
    const StoredPlan* earlier;
    std::vector<std::string> batch;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"Ann", nullptr, {}, ""},
      {"Ann", nullptr, {"Bob", "Cy"}, ""},
      {"Ann", &reopened, {}, ""},
      {"Ann", &stored, {}, "Ann has already submitted a plan for exercise 08" + second},
      {"Ann", &stored, {"Bob"}, "Ann has already submitted a plan for exercise 08" + second},
      {"Ann", &reopened, {"Ann"}, "Ann has already submitted a plan for exercise 08" + second},
      {"Ann", nullptr, {"Bob", "Ann"}, "Ann has already submitted a plan" + second},
      {"<b>", nullptr, {"<b>"}, "<b> has already submitted a plan" + second},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(secondPlanRefusal(c.name, c.earlier, exercises, c.batch), c.refusal) << "case " << i;
  }
}

}  // namespace
}  // namespace korvale
