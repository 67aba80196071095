#include "serve/class_room.h"

#include <algorithm>
#include <charconv>

#include "grading/answers_csv.h"
#include "grading/penalties.h"
#include "grading/plan_cells.h"
#include "platform/cp437.h"

namespace korvale {
namespace {

constexpr const char* kCellFields[kPlanCells] = {"tt", "th", "gs", "mm", "ss"};
constexpr const char* kCellLabels[kPlanCells] = {"TT", "TH", "GS", "MIN", "SEC"};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A field as the answers format writes it: quoted when it holds a comma, a
// quote or a line end (a quote inside doubled), or blanks at its ends.
std::string csvField(std::string_view text) {
  const bool blankEnds = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                           text.back() == '\t');
  if (!blankEnds && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A number cell's value as text the cell takes again (at most 5
// characters): the shortest decimal that reads back as the same value; ""
// for 0, which the table holds for a cell left empty.
std::string cellText(float value) {
  if (value == 0) return "";
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  std::string out = error == std::errc() ? std::string(text, end) : std::string();
  if (out.size() > 5 && out.rfind("0.", 0) == 0) out.erase(0, 1);  // "0.1234" is ".1234" to the cell
  return out;
}

std::size_t utf8Characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string twoChars(const char (&chars)[2]) { return chars[0] == 0 ? std::string() : std::string(chars, 2); }

void setTwoChars(char (&chars)[2], const std::string& text) {
  chars[0] = text.size() == 2 ? text[0] : 0;
  chars[1] = text.size() == 2 ? text[1] : 0;
}

// The last field of a row written here ("submitted"), which holds no comma.
std::string lastField(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto comma = line.rfind(',');
  return comma == std::string_view::npos ? std::string() : std::string(line.substr(comma + 1));
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Whether `rows` are the first rows of one plan as written here: legs 1, 2,
// ... in order, each with the same exercise and name before its leg and the
// six cells of a leg after it (cells that hold no comma).
bool firstRowsOfAPlan(std::string_view rows) {
  const auto lines = linesOf(rows);
  std::string head;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.empty()) return false;
    std::size_t at = line.size();
    for (int commas = 0; commas < 7; ++commas) {
      at = line.rfind(',', at - 1);
      if (at == std::string_view::npos || at == 0) return false;
    }
    const std::string_view before = line.substr(0, at + 1);  // up to the comma before the leg
    if (i == 0) head = std::string(before);
    const std::string leg = std::to_string(i + 1) + ",";
    if (before != head || line.substr(at + 1, leg.size()) != leg) return false;
  }
  return !lines.empty();
}

}  // namespace

std::string planCellField(PlanCell cell, int leg) {
  return kCellFields[static_cast<int>(cell)] + std::to_string(leg);
}

const char* planCellLabel(PlanCell cell) { return kCellLabels[static_cast<int>(cell)]; }

struct ClassRoom::Checked {
  SubmitOutcome outcome;
  StoredPlan plan;
  std::string rows;
  bool replaces = false;  // the student's earlier plan, reopened
};

ClassRoom::ClassRoom(std::vector<ServeExercise> exercises, std::vector<std::string> classList, ReportsWhen reports,
                     AnswersFile& file)
    : exercises_(std::move(exercises)), classList_(std::move(classList)), reports_(reports), file_(file) {}

std::string ClassRoom::header() const {
  return exercises_.size() > 1 ? "exercise,student,leg,tt,th,gs,minutes,seconds,submitted\n"
                               : "student,leg,tt,th,gs,minutes,seconds,submitted\n";
}

std::string ClassRoom::rowsOf(const StoredPlan& plan) const {
  const ServeExercise& e = exercises_.at(plan.exercise);
  const std::string head =
      (exercises_.size() > 1 ? csvField(e.exercise.navexIdent) + "," : std::string()) + csvField(plan.name) + ",";
  std::string rows;
  for (std::size_t i = 0; i < plan.legs.size(); ++i) {
    const StoredLeg& leg = plan.legs[i];
    rows += head + std::to_string(i + 1) + "," + cellText(leg.track) + "," + cellText(leg.heading) + "," +
            cellText(leg.speed) + "," + twoChars(leg.minutes) + "," + twoChars(leg.seconds) + "," +
            plan.submittedAt + "\n";
  }
  return rows;
}

StoredPlan ClassRoom::planFrom(const std::string& name, std::size_t exercise, const StudentTables& tables,
                               std::string submittedAt) const {
  StoredPlan plan;
  plan.name = name;
  plan.exercise = static_cast<std::uint32_t>(exercise);
  plan.submittedAt = std::move(submittedAt);
  const int legs = exercises_.at(exercise).legs;
  for (int i = 1; i <= legs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    StoredLeg leg;
    leg.track = tables.studentTrack[k];
    leg.heading = tables.studentHeading[k];
    leg.speed = tables.studentGroundSpeed[k];
    setTwoChars(leg.minutes, tables.studentLegMinutes[k]);
    setTwoChars(leg.seconds, tables.studentLegSeconds[k]);
    plan.legs.push_back(leg);
  }
  const MarkingResults marks = marksOf(plan);
  plan.headingTotal = marks.headingPenaltyTotal;
  plan.timeTotal = marks.timePenaltyTotal;
  plan.total = marks.totalPenalty;
  return plan;
}

StudentTables ClassRoom::tablesOf(const StoredPlan& plan) const {
  StudentTables t;
  for (std::size_t i = 0; i < plan.legs.size() && i + 1 < static_cast<std::size_t>(kLegTableSize); ++i) {
    const StoredLeg& leg = plan.legs[i];
    t.studentTrack[i + 1] = leg.track;
    t.studentHeading[i + 1] = leg.heading;
    t.studentGroundSpeed[i + 1] = leg.speed;
    t.studentLegMinutes[i + 1] = twoChars(leg.minutes);
    t.studentLegSeconds[i + 1] = twoChars(leg.seconds);
  }
  return t;
}

MarkingResults ClassRoom::marksOf(const StoredPlan& plan) const {
  const ServeExercise& e = exercises_.at(plan.exercise);
  return computePenalties(e.exercise.plan(), tablesOf(plan), e.legs);
}

namespace {

std::vector<AnswersExercise> answersExercises(const std::vector<ServeExercise>& exercises) {
  std::vector<AnswersExercise> named;
  for (const ServeExercise& e : exercises) named.push_back({e.file, e.exercise.navexIdent, e.legs});
  return named;
}

}  // namespace

FormExercise formExercise(const std::vector<FormField>& form, std::size_t exercises) {
  const std::string* field = formValue(form, "exercise");
  if (!field) return {0, "the form names no exercise"};
  std::size_t exercise = 0;
  const std::string& t = *field;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), exercise);
  if (t.empty() || error != std::errc() || end != t.data() + t.size() || exercise >= exercises)
    return {0, "the form names no exercise of this class"};
  return {exercise, ""};
}

bool onlyFieldsOf(const std::vector<FormField>& form, const ServeExercise& e) {
  for (const FormField& f : form) {
    if (f.name == "exercise" || f.name == "student") continue;
    bool known = false;
    for (int leg = 1; leg <= e.legs && !known; ++leg)
      for (int cell = 0; cell < kPlanCells && !known; ++cell)
        known = !(cell == 0 && e.tracksGiven()) && f.name == planCellField(static_cast<PlanCell>(cell), leg);
    if (!known) return false;
  }
  return true;
}

FormName formName(const std::vector<FormField>& form, const std::vector<std::string>& classList) {
  const std::string* field = formValue(form, "student");
  FormName n;
  n.name = std::string(field ? trimmed(*field) : std::string_view());
  if (n.name.empty()) {
    n.problem = CellProblem{0, PlanCell::Heading, classList.empty() ? "Type your name." : "Choose your name."};
  } else if (holdsControlCharacter(n.name)) {
    n.refusal = "the name holds a control character";
  } else if (utf8Characters(n.name) > kMaxNameCharacters) {
    n.problem = CellProblem{0, PlanCell::Heading,
                            "The name is longer than " + std::to_string(kMaxNameCharacters) + " characters."};
  } else if (!classList.empty() && std::find(classList.begin(), classList.end(), n.name) == classList.end()) {
    n.refusal = "the name is not one of the class list";
  }
  return n;
}

std::optional<CellProblem> takeCell(std::string_view typed, PlanCell cell, int leg, StudentTables& tables) {
  const std::string_view text = trimmed(typed);
  const auto k = static_cast<std::size_t>(leg);
  std::string problem;
  if (cell == PlanCell::Minutes || cell == PlanCell::Seconds) {
    const auto value = planTimeCell(text, problem);
    if (!value) return CellProblem{leg, cell, problem};
    (cell == PlanCell::Minutes ? tables.studentLegMinutes : tables.studentLegSeconds)[k] = *value;
  } else {
    const auto value = planNumberCell(text, problem);
    if (!value) return CellProblem{leg, cell, problem};
    (cell == PlanCell::Track     ? tables.studentTrack
     : cell == PlanCell::Heading ? tables.studentHeading
                                 : tables.studentGroundSpeed)[k] = *value;
  }
  return std::nullopt;
}

void takeCells(const std::vector<FormField>& form, const ServeExercise& e, StudentTables& tables,
               std::vector<CellProblem>& problems) {
  for (int leg = 1; leg <= e.legs; ++leg) {
    for (int cell = 0; cell < kPlanCells; ++cell) {
      const auto which = static_cast<PlanCell>(cell);
      if (which == PlanCell::Track && e.tracksGiven()) continue;
      const std::string* field = formValue(form, planCellField(which, leg));
      if (auto problem = takeCell(field ? *field : std::string_view(), which, leg, tables))
        problems.push_back(std::move(*problem));
    }
  }
}

std::string secondPlanRefusal(const std::string& name, const StoredPlan* earlier,
                              const std::vector<ServeExercise>& exercises,
                              const std::vector<std::string>& takenInBatch) {
  if (std::find(takenInBatch.begin(), takenInBatch.end(), name) == takenInBatch.end() &&
      !(earlier && !earlier->reopened))
    return "";
  const std::string ident = earlier ? cp437ToUtf8(exercises[earlier->exercise].exercise.navexIdent) : "";
  return name + " has already submitted a plan" + (earlier ? " for exercise " + ident : "") +
         ". A second plan is taken only when your instructor reopens yours.";
}

ClassRoom::Checked ClassRoom::check(const std::vector<FormField>& form,
                                    const std::vector<std::string>& takenInBatch) const {
  Checked c;
  auto answer = [&](SubmitOutcome::Kind kind, std::string message) {
    c.outcome.kind = kind;
    c.outcome.message = std::move(message);
    return c;
  };
  const FormExercise exercise = formExercise(form, exercises_.size());
  if (!exercise.refusal.empty()) return answer(SubmitOutcome::Kind::BadForm, exercise.refusal);
  const ServeExercise& e = exercises_[exercise.index];
  if (!onlyFieldsOf(form, e))
    return answer(SubmitOutcome::Kind::BadForm, "the form has a field that is not a cell of this exercise");
  const FormName name = formName(form, classList_);
  if (!name.refusal.empty()) return answer(SubmitOutcome::Kind::BadForm, name.refusal);

  std::vector<CellProblem> problems;
  if (name.problem) problems.push_back(*name.problem);
  StudentTables tables;
  takeCells(form, e, tables, problems);
  if (!problems.empty()) {
    c.outcome.problems = std::move(problems);
    return answer(SubmitOutcome::Kind::BadCells,
                  "Some cells hold what the flight-plan table does not take; nothing was stored.");
  }

  const StoredPlan* earlier = planOf(name.name);
  if (std::string refusal = secondPlanRefusal(name.name, earlier, exercises_, takenInBatch); !refusal.empty())
    return answer(SubmitOutcome::Kind::Refused, std::move(refusal));
  Checked read = readBack(name.name, exercise.index, tables);
  read.replaces = earlier != nullptr;  // the student's earlier plan, reopened
  return read;
}

ClassRoom::Checked ClassRoom::readBack(const std::string& name, std::size_t exercise,
                                       const StudentTables& tables) const {
  Checked c;
  // What is stored and marked is what `korvale mark` reads from the file.
  const StoredPlan typed = planFrom(name, exercise, tables, localDateTime());
  const std::string rows = rowsOf(typed);
  std::vector<StudentAnswers> read;
  const auto errors = forEachStudentAnswers(header() + rows, answersExercises(exercises_),
                                            [&](const StudentAnswers& s) { read.push_back(s); });
  if (!errors.empty() || read.size() != 1) {
    c.outcome.kind = SubmitOutcome::Kind::NotStored;
    c.outcome.message = "the plan could not be written as answers rows" +
                        (errors.empty() ? std::string() : ": " + errors.front().message);
    return c;
  }
  c.plan = planFrom(name, exercise, read.front().tables, typed.submittedAt);
  c.rows = rowsOf(c.plan);
  if (c.rows != rows) {
    c.outcome.kind = SubmitOutcome::Kind::NotStored;
    c.outcome.message = "the plan does not read back as it was written";
    return c;
  }
  c.outcome.kind = SubmitOutcome::Kind::Stored;
  return c;
}

std::vector<SubmitOutcome> ClassRoom::submit(const std::vector<std::vector<FormField>>& forms) {
  std::vector<Checked> checked;
  std::vector<std::string> taken;
  std::string added;
  bool replace = false;
  for (const auto& form : forms) {
    checked.push_back(check(form, taken));
    Checked& c = checked.back();
    if (c.outcome.kind != SubmitOutcome::Kind::Stored) continue;
    taken.push_back(c.plan.name);
    if (reports_ == ReportsWhen::Later) c.plan.receipt = randomHex(16);  // before anything is written
    added += c.rows;
    replace = replace || c.replaces;
  }
  if (!taken.empty()) {
    try {
      if (replace) {
        // A reopened student's new plan takes the place of the old one: the
        // file is written again without the old rows, as a whole.
        std::string whole = header();
        for (const StoredPlan& p : plans_)
          if (std::find(taken.begin(), taken.end(), p.name) == taken.end()) whole += rowsOf(p);
        file_.replace(whole + added);
      } else {
        file_.append(added);
      }
    } catch (const AnswersFileError& e) {
      for (Checked& c : checked) {
        if (c.outcome.kind != SubmitOutcome::Kind::Stored) continue;
        c.outcome.kind = SubmitOutcome::Kind::NotStored;
        c.outcome.message = e.what();
      }
      taken.clear();
    }
  }
  if (!taken.empty()) {
    if (replace)
      plans_.erase(std::remove_if(plans_.begin(), plans_.end(),
                                  [&](const StoredPlan& p) {
                                    return std::find(taken.begin(), taken.end(), p.name) != taken.end();
                                  }),
                   plans_.end());
    for (Checked& c : checked) {
      if (c.outcome.kind != SubmitOutcome::Kind::Stored) continue;
      plans_.push_back(std::move(c.plan));
    }
    index();
    ++version_;
  }
  std::vector<SubmitOutcome> outcomes;
  for (std::size_t i = 0, stored = 0; i < checked.size(); ++i) {
    SubmitOutcome& o = checked[i].outcome;
    if (o.kind == SubmitOutcome::Kind::Stored) o.student = byName_.at(taken[stored++]);
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

void ClassRoom::index() {
  byName_.clear();
  byReceipt_.clear();
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    byName_[plans_[i].name] = i;
    if (!plans_[i].receipt.empty()) byReceipt_[plans_[i].receipt] = i;
  }
}

const StoredPlan* ClassRoom::planOf(const std::string& name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &plans_[it->second];
}

const StoredPlan* ClassRoom::planByReceipt(const std::string& receipt) const {
  const auto it = byReceipt_.find(receipt);
  return it == byReceipt_.end() ? nullptr : &plans_[it->second];
}

bool ClassRoom::reopen(const std::string& name) {
  const auto it = byName_.find(name);
  if (it == byName_.end()) return false;
  plans_[it->second].reopened = true;
  ++version_;
  return true;
}

void ClassRoom::releaseReports() {
  if (!released_) ++version_;
  released_ = true;
}

std::vector<std::string> ClassRoom::missing() const {
  std::vector<std::string> names;
  for (const std::string& name : classList_)
    if (!planOf(name)) names.push_back(name);
  return names;
}

std::vector<std::string> ClassRoom::load() {
  std::vector<std::string> notes;
  std::string text = file_.readAll(kMaxAnswersBytes);
  const std::string head = header();
  if (text.empty() || (text.size() < head.size() && head.compare(0, text.size(), text) == 0)) {
    // A new file, or one whose header was cut short.
    if (!text.empty()) notes.push_back(file_.path() + ": the header was cut short; written again");
    file_.truncate(0);
    file_.append(head);
    return notes;
  }
  if (text.compare(0, head.size(), head) != 0) {
    std::string first = text.substr(0, text.find('\n'));
    throw ClassFileError(file_.path() + ": the first line is not the header korvale serve writes for " +
                         (exercises_.size() > 1 ? "these exercises" : "one exercise") + " (" +
                         head.substr(0, head.size() - 1) + "); give another --answers file");
  }
  std::size_t good = text.size();
  if (text.back() != '\n') {
    good = text.rfind('\n') + 1;
    notes.push_back(file_.path() + ": dropped a torn last line (" + std::to_string(text.size() - good) +
                    " bytes), a submission cut short");
  }
  const auto named = answersExercises(exercises_);
  // The plans of the first `size` bytes, or their errors; the header alone
  // is a class without plans.
  auto read = [&](std::size_t size, std::vector<StudentAnswers>& into) {
    into.clear();
    if (size <= head.size()) return std::vector<AnswersError>{};
    auto errors = forEachStudentAnswers(std::string_view(text.data(), size), named,
                                        [&](const StudentAnswers& s) { into.push_back(s); });
    if (!errors.empty()) into.clear();
    return errors;
  };
  std::vector<StudentAnswers> students;
  std::vector<AnswersError> errors = read(good, students);
  if (!errors.empty()) {
    // The last rows of a plan whose write was cut short: fewer rows than
    // its legs, at the end of the file.
    int mostLegs = 1;
    for (const ServeExercise& e : exercises_) mostLegs = std::max(mostLegs, e.legs);
    std::size_t end = good;
    for (int k = 1; k < mostLegs && end > head.size(); ++k) {
      end = text.rfind('\n', end - 2) + 1;
      std::vector<StudentAnswers> again;
      if (firstRowsOfAPlan(std::string_view(text).substr(end, good - end)) && read(end, again).empty()) {
        notes.push_back(file_.path() + ": dropped the last " + std::to_string(k) +
                        (k == 1 ? " row" : " rows") + ", the start of a submission cut short");
        students = std::move(again);
        good = end;
        errors.clear();
        break;
      }
    }
  }
  if (!errors.empty()) {
    std::string message = file_.path() + " cannot be continued:";
    for (std::size_t i = 0; i < errors.size() && i < 5; ++i)
      message += "\n  line " + std::to_string(errors[i].line) + ": " + errors[i].message;
    if (errors.size() > 5) message += "\n  (and " + std::to_string(errors.size() - 5) + " more)";
    throw ClassFileError(message);
  }
  if (good != text.size()) file_.truncate(good);
  const auto lines = linesOf(std::string_view(text.data(), good));
  for (const StudentAnswers& s : students) {
    const auto line = static_cast<std::size_t>(s.firstLine - 1);
    plans_.push_back(planFrom(s.name, s.exercise, s.tables, line < lines.size() ? lastField(lines[line]) : ""));
    if (reports_ == ReportsWhen::Later) plans_.back().receipt = randomHex(16);
  }
  index();
  return notes;
}

}  // namespace korvale
