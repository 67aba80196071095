#pragma once
// One class day's plans: the exercises of the class, every student's
// submitted plan and marks, and the answers file they are kept in. The file
// is the answers file `korvale mark --answers` reads; each submission is
// checked by the same cell rules, read back by the same parser and marked
// by the same code as FP.PEN and mark, so the class table shows what mark
// gives for the file. No HTTP here: the server hands it decoded forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/exercise.h"
#include "serve/serve_platform.h"
#include "serve/web_text.h"

namespace korvale {

struct ServeExercise {
  std::string file;    // as given on the command line
  Exercise exercise;   // read and computed
  int legs = 0;        // the legs of the flight-plan table

  // Whether the true tracks are given (the ident begins with "#"), so the
  // student types no TT.
  bool tracksGiven() const { return exercise.navexIdent.rfind('#', 0) == 0; }
};

enum class ReportsWhen { AtOnce, Later };

// The cells of a leg in the form, in Tab order: TT, TH, GS, minutes, seconds.
enum class PlanCell { Track, Heading, Speed, Minutes, Seconds };
inline constexpr int kPlanCells = 5;
// The form field of a cell: "th3" is the TH of leg 3.
std::string planCellField(PlanCell cell, int leg);
// "TT", "TH", "GS", "MIN", "SEC".
const char* planCellLabel(PlanCell cell);

// Why the table would drop what was typed into a cell.
struct CellProblem {
  int leg = 0;
  PlanCell cell = PlanCell::Heading;
  std::string message;
};

// A leg of a stored plan: what its cells hold (0 and "" when left empty).
struct StoredLeg {
  float track = 0, heading = 0, speed = 0;
  char minutes[2] = {0, 0}, seconds[2] = {0, 0};  // two digits, or both 0
};

struct StoredPlan {
  std::string name;
  std::uint32_t exercise = 0;
  std::string submittedAt;       // "YYYY-MM-DD HH:MM:SS"
  std::vector<StoredLeg> legs;   // legs 1.. in entries 0..
  float headingTotal = 0, timeTotal = 0, total = 0;
  bool reopened = false;         // the instructor lets the student submit again
  std::string receipt;           // the student's key to a held report
};

// What became of one submission.
struct SubmitOutcome {
  enum class Kind { Stored, BadForm, BadCells, Refused, NotStored };
  Kind kind = Kind::BadForm;
  std::string message;                 // for all but Stored
  std::vector<CellProblem> problems;   // BadCells
  std::size_t student = 0;             // Stored: the plan's index
};

// The steps of the check of a submitted form, in their order. A step that
// refuses the whole form says why in the words of a BadForm outcome; the
// name and the cells are checked all through, their problems shown beside
// them.

// The exercise that the form's "exercise" field names: its index among
// `exercises`, or why the form is refused.
struct FormExercise {
  std::size_t index = 0;
  std::string refusal;  // "" when the field names one
};
FormExercise formExercise(const std::vector<FormField>& form, std::size_t exercises);

// Whether every field of the form is "exercise", "student" or a cell of
// exercise `e`'s form (which has no TT cells when its tracks are given).
bool onlyFieldsOf(const std::vector<FormField>& form, const ServeExercise& e);

// The student's name, without blanks at its ends, and what is wrong with
// it: a problem shown beside the name (leg 0), or why the form is refused.
// With a class list the name must be one of it.
struct FormName {
  std::string name;
  std::optional<CellProblem> problem;
  std::string refusal;  // "" when the name does not refuse the form
};
FormName formName(const std::vector<FormField>& form, const std::vector<std::string>& classList);

// What was typed into one cell (without blanks at its ends) put into the
// tables as the flight-plan table takes it, or the problem beside the cell.
// `leg` is one of the exercise's legs (1 ..).
std::optional<CellProblem> takeCell(std::string_view typed, PlanCell cell, int leg, StudentTables& tables);
// Every cell of exercise `e`'s form, leg by leg in Tab order, into the
// tables; the problems are added to `problems` in that order.
void takeCells(const std::vector<FormField>& form, const ServeExercise& e, StudentTables& tables,
               std::vector<CellProblem>& problems);

// Why a plan of `name` is refused: one plan a student (and so one exercise),
// against the plan stored before (`earlier`, null when none) unless the
// instructor reopened it, and against one of the same name earlier in the
// same batch. "" when the plan is taken.
std::string secondPlanRefusal(const std::string& name, const StoredPlan* earlier,
                              const std::vector<ServeExercise>& exercises,
                              const std::vector<std::string>& takenInBatch);

// The file cannot be continued (another class's, or damaged): the reason.
class ClassFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ClassRoom {
 public:
  ClassRoom(std::vector<ServeExercise> exercises, std::vector<std::string> classList, ReportsWhen reports,
            AnswersFile& file);

  // Reads the answers file: the plans already in it, a new file's header.
  // A submission cut short by a crash (a torn last line, the last rows of a
  // plan) is dropped from the file; the notes say what was. Throws
  // ClassFileError for a file that is not a class's answers file or holds
  // rows that do not belong to these exercises.
  std::vector<std::string> load();

  // Checks and stores a batch of submitted forms with one write of the
  // file: an outcome per form, in order. A plan is stored (and in the file,
  // synced) before its outcome says so.
  std::vector<SubmitOutcome> submit(const std::vector<std::vector<FormField>>& forms);

  // The instructor lets a student submit again; the stored plan stays until
  // the new one replaces it. False for a name without a plan.
  bool reopen(const std::string& name);
  void releaseReports();
  bool reportsReleased() const { return reports_ == ReportsWhen::AtOnce || released_; }
  bool reportsHeld() const { return reports_ == ReportsWhen::Later; }

  const std::vector<ServeExercise>& exercises() const { return exercises_; }
  const std::vector<std::string>& classList() const { return classList_; }
  const std::vector<StoredPlan>& plans() const { return plans_; }
  const StoredPlan* planOf(const std::string& name) const;
  const StoredPlan* planByReceipt(const std::string& receipt) const;
  // The class list's names without a plan, in the list's order.
  std::vector<std::string> missing() const;
  // Grows with every change of the table, for pages that poll it.
  std::uint64_t version() const { return version_; }

  // A stored plan as the flight-plan table holds it, and its marks.
  StudentTables tablesOf(const StoredPlan& plan) const;
  MarkingResults marksOf(const StoredPlan& plan) const;

  // The answers file's header line, and the rows of one plan.
  std::string header() const;
  std::string rowsOf(const StoredPlan& plan) const;

 private:
  struct Checked;
  Checked check(const std::vector<FormField>& form, const std::vector<std::string>& takenInBatch) const;
  // The last step of the check: the plan's rows as the file will hold them,
  // and the plan as the answers parser reads them back.
  Checked readBack(const std::string& name, std::size_t exercise, const StudentTables& tables) const;
  StoredPlan planFrom(const std::string& name, std::size_t exercise, const StudentTables& tables,
                      std::string submittedAt) const;
  void index();
  std::string wholeFile() const;

  std::vector<ServeExercise> exercises_;
  std::vector<std::string> classList_;
  ReportsWhen reports_;
  bool released_ = false;
  AnswersFile& file_;
  std::vector<StoredPlan> plans_;  // in the file's order
  std::unordered_map<std::string, std::size_t> byName_;
  std::unordered_map<std::string, std::size_t> byReceipt_;
  std::uint64_t version_ = 1;
};

// The longest name taken, in characters.
inline constexpr std::size_t kMaxNameCharacters = 60;

}  // namespace korvale
