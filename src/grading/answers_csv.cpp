#include "grading/answers_csv.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <ostream>

#include "grading/penalties.h"
#include "grading/penalty_report.h"
#include "grading/plan_cells.h"
#include "platform/cp437.h"
#include "core/numbers.h"
#include "core/time_text.h"

namespace korvale {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Without the blanks around it.
std::string_view trimmed(std::string_view text) {
  std::size_t first = 0, end = text.size();
  while (first < end && isBlank(text[first])) ++first;
  while (end > first && isBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cell's text in a message: shown as text, never as terminal commands.
std::string quoted(std::string_view text) { return "\"" + terminalSafeText(text) + "\""; }

// One line's fields; a quoted field keeps its blanks, an unquoted one loses
// the blanks around it.
std::optional<std::vector<std::string>> splitFields(std::string_view line, std::string& problem) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        field += line[i++];
      }
      if (!closed) {
        problem = "a quoted field does not end on its line";
        return std::nullopt;
      }
      while (i < line.size() && isBlank(line[i])) ++i;
      if (i < line.size() && line[i] != ',') {
        problem = "text after the closing quote of a field";
        return std::nullopt;
      }
    } else {
      const auto comma = std::min(line.find(',', i), line.size());
      field = std::string(trimmed(line.substr(i, comma - i)));
      i = comma;
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return fields;
    ++i;  // the comma
  }
}

std::vector<std::string_view> splitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // spreadsheets write a UTF-8 mark
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A TH, TT or GS value as the table's number cell holds it.
std::optional<float> cellNumber(std::string_view column, std::string_view text, std::string& problem) {
  auto value = planNumberCell(text, problem);
  if (!value) problem = std::string(column) + " " + problem;
  return value;
}

// A whole number in digits, saturating well above any limit checked here.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = std::min<std::int64_t>(value * 10 + (c - '0'), 1000000);
  return value;
}

// Minutes or seconds as a LEG TIME cell holds them after typing the digits.
std::optional<std::string> cellTime(std::string_view column, std::string_view text, std::string& problem) {
  auto value = planTimeCell(text, problem);
  if (!value) problem = std::string(column) + " " + problem;
  return value;
}

struct Columns {
  std::map<std::string, std::size_t> index;
  std::optional<std::size_t> find(const std::string& name) const {
    auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    return it->second;
  }
};

const std::array<std::string, 5> kRequired = {"student", "leg", "th", "minutes", "seconds"};
const std::array<std::string, 2> kOptional = {"tt", "gs"};

const std::string kExerciseColumn = "exercise";

bool isKnownColumn(const std::string& name, bool exercisesNamed) {
  return std::find(kRequired.begin(), kRequired.end(), name) != kRequired.end() ||
         std::find(kOptional.begin(), kOptional.end(), name) != kOptional.end() ||
         (exercisesNamed && name == kExerciseColumn);
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What is kept of a student while the rows are checked: the line of each
// leg's row, so that the values are read again only when the student is
// marked and a whole year's answers are never held at once.
struct StudentRows {
  std::string name;
  int firstLine = 0;
  std::array<int, kLegTableSize> lineOfLeg{};  // 0: no row yet
  bool legUnreadable = false;                   // a row whose leg could not be read
  std::size_t exercise = 0;
};

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

std::string_view baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Which exercise an exercise cell names: its path as given, else its file
// name in either case, else its ident. Gives the index, or the problem.
class ExerciseFinder {
 public:
  explicit ExerciseFinder(const std::vector<AnswersExercise>& exercises) : exercises_(exercises) {}

  std::optional<std::size_t> find(const std::string& cell, std::string& problem) {
    auto known = found_.find(cell);
    if (known == found_.end()) known = found_.emplace(cell, look(cell)).first;
    if (!known->second.problem.empty()) problem = known->second.problem;
    return known->second.index;
  }

  // How the messages name an exercise: its ident, or its file when another
  // exercise has the same ident.
  std::string shown(std::size_t index) const {
    const AnswersExercise& e = exercises_[index];
    for (std::size_t i = 0; i < exercises_.size(); ++i)
      if (i != index && exercises_[i].ident == e.ident) return terminalSafeText(e.file);
    return terminalSafeText(e.ident);
  }

 private:
  struct Found {
    std::optional<std::size_t> index;
    std::string problem;
  };

  Found look(const std::string& cell) const {
    if (cell.empty()) return {std::nullopt, "the row names no exercise"};
    const auto byPath = [&](const AnswersExercise& e) { return e.file == cell; };
    const auto byName = [&](const AnswersExercise& e) { return equalNoCase(baseName(e.file), cell); };
    const auto byIdent = [&](const AnswersExercise& e) { return e.ident == cell; };
    struct Way {
      std::function<bool(const AnswersExercise&)> matches;
      const char* what;
    };
    for (const Way& way : {Way{byPath, "the path"}, Way{byName, "the file name"}, Way{byIdent, "the ident"}}) {
      std::vector<std::size_t> hits;
      for (std::size_t i = 0; i < exercises_.size(); ++i)
        if (way.matches(exercises_[i])) hits.push_back(i);
      if (hits.size() == 1) return {hits.front(), ""};
      if (hits.size() > 1) {
        std::string files;
        for (std::size_t h = 0; h < hits.size(); ++h)
          files += (h == 0 ? "" : h + 1 == hits.size() ? " and " : ", ") + terminalSafeText(exercises_[hits[h]].file);
        return {std::nullopt, "exercise " + quoted(cell) + " is " + way.what + " of " + files +
                                  "; name the exercise by its path"};
      }
    }
    return {std::nullopt, "exercise " + quoted(cell) + " is none of the exercise files given"};
  }

  const std::vector<AnswersExercise>& exercises_;
  std::map<std::string, Found> found_;
};

// Where each column stands, looked up once for all the rows.
struct Column {
  std::string_view name;
  std::optional<std::size_t> at;
};
struct ColumnPlaces {
  std::size_t student = 0, leg = 0;
  Column track, heading, speed, minutes, seconds;
};

// The values of one leg's row into the student's tables; a refused value is
// told to `fail` and leaves its cell as it was.
template <typename Fail>
void readLegValues(const std::vector<std::string>& fields, const ColumnPlaces& places, std::size_t k,
                   StudentTables& t, std::string& problem, Fail&& fail) {
  auto number = [&](const Column& column, float& into) {
    if (!column.at) return;
    if (auto v = cellNumber(column.name, fields[*column.at], problem)) {
      into = *v;
    } else {
      fail(problem);
    }
  };
  auto time = [&](const Column& column, std::string& into) {
    if (auto v = cellTime(column.name, fields[*column.at], problem)) {
      into = *v;
    } else {
      fail(problem);
    }
  };
  number(places.track, t.studentTrack[k]);
  number(places.heading, t.studentHeading[k]);
  number(places.speed, t.studentGroundSpeed[k]);
  time(places.minutes, t.studentLegMinutes[k]);
  time(places.seconds, t.studentLegSeconds[k]);
}

}  // namespace

namespace {

// Checks every row against the exercises (by the exercise column when
// `named`), then hands each student's answers to `each`.
std::vector<AnswersError> checkThenEachStudent(std::string_view csv, const std::vector<AnswersExercise>& exercises,
                                               bool named, const std::function<void(const StudentAnswers&)>& each) {
  std::vector<AnswersError> errors;
  const auto lines = splitLines(csv);
  for (const AnswersExercise& e : exercises)
    if (e.legs < 1 || e.legs > kLegTableSize - 1)
      errors.push_back({1, exercises.size() > 1 ? terminalSafeText(e.file) + ": the exercise has no legs to mark"
                                                 : "the exercise has no legs to mark"});
  if (exercises.empty()) errors.push_back({1, "no exercise to mark"});
  if (!errors.empty()) return errors;
  int mostLegs = 1;
  for (const AnswersExercise& e : exercises) mostLegs = std::max(mostLegs, e.legs);
  if (lines.empty() || trimmed(lines[0]).empty()) {
    errors.push_back({1, "the first line must be the header (student,leg,th,minutes,seconds)"});
    return errors;
  }

  std::string problem;
  const auto header = splitFields(lines[0], problem);
  if (!header) {
    errors.push_back({1, problem});
    return errors;
  }
  Columns columns;
  for (std::size_t c = 0; c < header->size(); ++c) {
    const std::string name = lowerCase(trimmed((*header)[c]));
    if (!isKnownColumn(name, named)) continue;
    if (!columns.index.emplace(name, c).second) errors.push_back({1, "the column " + quoted(name) + " appears twice"});
  }
  for (const std::string& name : kRequired)
    if (!columns.find(name)) errors.push_back({1, "the header has no column " + quoted(name)});
  const std::optional<std::size_t> exerciseAt = named ? columns.find(kExerciseColumn) : std::nullopt;
  if (exercises.size() > 1 && !exerciseAt)
    errors.push_back({1, "the header has no column " + quoted(kExerciseColumn) +
                             ", which says whose exercise a row is when several exercise files are given"});
  if (!errors.empty()) return errors;
  ExerciseFinder finder(exercises);
  const ColumnPlaces places{*columns.find("student"),
                            *columns.find("leg"),
                            {"tt", columns.find("tt")},
                            {"th", columns.find("th")},
                            {"gs", columns.find("gs")},
                            {"minutes", columns.find("minutes")},
                            {"seconds", columns.find("seconds")}};

  // Every row is checked first; most files hold every leg of every student.
  const std::size_t expectedStudents = lines.size() / static_cast<std::size_t>(mostLegs) + 1;
  std::unordered_map<std::string, std::size_t> studentIndex;
  studentIndex.reserve(expectedStudents);
  std::vector<StudentRows> students;
  students.reserve(expectedStudents);
  StudentTables scratch;  // the values are only checked here
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const int line = static_cast<int>(n) + 1;
    if (trimmed(lines[n]).empty()) continue;
    const auto fields = splitFields(lines[n], problem);
    if (!fields) {
      errors.push_back({line, problem});
      continue;
    }
    if (std::all_of(fields->begin(), fields->end(), [](const std::string& f) { return f.empty(); })) continue;
    if (fields->size() != header->size()) {
      errors.push_back({line, std::to_string(fields->size()) + " fields, the header has " +
                                  std::to_string(header->size())});
      continue;
    }
    auto fail = [&](std::string message) { errors.push_back({line, std::move(message)}); };

    const std::string name(trimmed((*fields)[places.student]));  // quoted or not
    if (name.empty()) {
      fail("the student's name is empty");
      continue;
    }
    if (holdsControlCharacter(name)) {
      fail("the student's name holds a control character");
      continue;
    }
    std::size_t exercise = 0;
    if (exerciseAt) {
      const auto found = finder.find(std::string(trimmed((*fields)[*exerciseAt])), problem);
      if (!found) {
        fail(problem);
        continue;
      }
      exercise = *found;
    }
    auto [it, isNew] = studentIndex.emplace(name, students.size());
    if (isNew) students.push_back({name, line, {}, false, exercise});
    StudentRows& rows = students[it->second];
    if (rows.exercise != exercise) {
      fail("student " + quoted(name) + " is on exercise " + finder.shown(rows.exercise) + " (line " +
           std::to_string(rows.firstLine) + "), not " + finder.shown(exercise));
      continue;
    }
    const int legs = exercises[exercise].legs;

    const std::string_view legText = (*fields)[places.leg];
    const auto leg = wholeNumber(legText);
    if (!leg || *leg < 1 || *leg > legs) {
      const std::string whose = exerciseAt ? "exercise " + finder.shown(exercise) : "the exercise";
      fail("leg " + quoted(legText) + " is not a leg of " + whose + " (1 to " + std::to_string(legs) + ")");
      rows.legUnreadable = true;
      continue;
    }
    const auto k = static_cast<std::size_t>(*leg);
    if (rows.lineOfLeg[k] != 0) {
      fail("student " + quoted(name) + " has leg " + std::to_string(*leg) + " twice (first on line " +
           std::to_string(rows.lineOfLeg[k]) + ")");
      continue;
    }
    rows.lineOfLeg[k] = line;
    readLegValues(*fields, places, k, scratch, problem, fail);
  }

  if (students.empty() && errors.empty()) errors.push_back({1, "no answers below the header"});
  for (const StudentRows& rows : students) {
    if (rows.legUnreadable) continue;
    const int legs = exercises[rows.exercise].legs;
    for (int leg = 1; leg <= legs; ++leg)
      if (rows.lineOfLeg[static_cast<std::size_t>(leg)] == 0)
        errors.push_back({rows.firstLine, "student " + quoted(rows.name) + " has no row for leg " + std::to_string(leg)});
  }
  if (!errors.empty()) {
    std::stable_sort(errors.begin(), errors.end(),
                     [](const AnswersError& a, const AnswersError& b) { return a.line < b.line; });
    return errors;
  }

  // Every row is good: each student's values are read again from their
  // rows, one student at a time.
  studentIndex.clear();
  StudentAnswers answers;
  auto cannotFail = [](const std::string&) {};
  for (StudentRows& rows : students) {
    answers.name = std::move(rows.name);
    answers.firstLine = rows.firstLine;
    answers.exercise = rows.exercise;
    answers.tables = StudentTables{};
    for (int leg = 1; leg <= exercises[rows.exercise].legs; ++leg) {
      const auto k = static_cast<std::size_t>(leg);
      const auto fields = splitFields(lines[static_cast<std::size_t>(rows.lineOfLeg[k] - 1)], problem);
      readLegValues(*fields, places, k, answers.tables, problem, cannotFail);
    }
    each(answers);
  }
  return errors;
}

}  // namespace

std::vector<AnswersError> forEachStudentAnswers(std::string_view csv, int legs,
                                                const std::function<void(const StudentAnswers&)>& each) {
  return checkThenEachStudent(csv, {AnswersExercise{"", "", legs}}, false, each);
}

std::vector<AnswersError> forEachStudentAnswers(std::string_view csv, const std::vector<AnswersExercise>& exercises,
                                                const std::function<void(const StudentAnswers&)>& each) {
  return checkThenEachStudent(csv, exercises, true, each);
}

bool answersNameExercises(std::string_view csv) {
  const auto lines = splitLines(csv.substr(0, csv.find('\n')));
  if (lines.empty()) return false;
  std::string problem;
  const auto header = splitFields(lines[0], problem);
  return header && std::any_of(header->begin(), header->end(), [](const std::string& name) {
           return lowerCase(trimmed(name)) == kExerciseColumn;
         });
}

AnswersParse parseAnswersCsv(std::string_view csv, int legs) {
  AnswersParse result;
  result.errors = forEachStudentAnswers(csv, legs, [&](const StudentAnswers& s) { result.students.push_back(s); });
  return result;
}

AnswersParse parseAnswersCsv(std::string_view csv, const std::vector<AnswersExercise>& exercises) {
  AnswersParse result;
  result.errors =
      forEachStudentAnswers(csv, exercises, [&](const StudentAnswers& s) { result.students.push_back(s); });
  result.exerciseColumn = answersNameExercises(csv);
  return result;
}

std::vector<MarkedStudent> markStudents(const std::vector<MarkedExercise>& exercises,
                                        const std::vector<StudentAnswers>& students) {
  std::vector<MarkedStudent> marked;
  for (const StudentAnswers& s : students) {
    const MarkedExercise& e = exercises.at(s.exercise);
    marked.push_back({s.name, s.tables, computePenalties(*e.plan, s.tables, e.legs), s.exercise});
  }
  return marked;
}

std::vector<MarkedStudent> markStudents(const ComputedPlan& plan, int legs, const std::vector<StudentAnswers>& students) {
  return markStudents({MarkedExercise{"", "", &plan, legs}}, students);
}

namespace {

// One student's part of marksText: "STUDENT: ", the name, (for a class of
// several exercises "EXERCISE: " with the ident and the file,) an empty line
// and the report, after an empty line unless it is the first.
void appendMarksText(std::string& out, const MarkedExercise& e, bool nameExercise, const std::string& name,
                     const StudentTables& tables, const MarkingResults& marks, bool first) {
  if (!first) out += "\n";
  out += "STUDENT: " + name + "\n";
  if (nameExercise) out += "EXERCISE: " + e.ident + " (" + e.file + ")\n";
  out += "\n";
  for (const std::string& line : reportLines(penaltyReport(*e.plan, tables, marks, e.legs))) {
    appendCp437AsUtf8(out, line, false, false);
    out += "\n";
  }
}

}  // namespace

std::string marksText(const ComputedPlan& plan, int legs, const std::vector<MarkedStudent>& students) {
  const MarkedExercise only{"", "", &plan, legs};
  std::string out;
  for (std::size_t s = 0; s < students.size(); ++s)
    appendMarksText(out, only, false, students[s].name, students[s].tables, students[s].marks, s == 0);
  return out;
}

std::string classMarksText(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students) {
  std::string out;
  for (std::size_t s = 0; s < students.size(); ++s)
    appendMarksText(out, exercises.at(students[s].exercise), true, students[s].name, students[s].tables,
                    students[s].marks, s == 0);
  return out;
}

namespace {

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The typed value without the sign place, with a "0" before a bare point.
std::string typedNumber(float value) {
  std::string text = displayNumber(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  if (!text.empty() && text[0] == '.') text.insert(0, "0");
  return text;
}

std::string points(float value) { return std::to_string(roundHalfEven(value)); }

}  // namespace

namespace {

constexpr std::string_view kMarksCsvHeader =
    "student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,time_penalty,total_penalty\n";
// A class of several exercises: every row begins with its exercise.
constexpr std::string_view kExerciseCsvColumns = "file,ident,";

std::string marksCsvHeader(bool nameExercise) {
  return (nameExercise ? std::string(kExerciseCsvColumns) : std::string()) + std::string(kMarksCsvHeader);
}

// One student's rows of marksCsv.
void appendMarksCsv(std::string& out, const MarkedExercise& e, bool nameExercise, const std::string& studentName,
                    const StudentTables& tables, const MarkingResults& marks) {
  const ComputedPlan& plan = *e.plan;
  const int legs = std::clamp(e.legs, 0, kLegTableSize - 1);
  const std::string name =
      (nameExercise ? csvField(e.file) + "," + csvField(e.ident) + "," : std::string()) + csvField(studentName);
  for (int i = 1; i <= legs; ++i) {
    const auto leg = static_cast<std::size_t>(i);
    out += name + "," + std::to_string(i) + "," + typedNumber(tables.studentHeading[leg]) + "," +
           csvField(plan.legHeadingText[leg]) + "," + points(marks.headingPenalty[leg]) + "," +
           csvField(marks.studentLegTime[leg]) + "," + csvField(plan.legTimeText[leg]) + "," +
           points(marks.timePenalty[leg]) + ",\n";
  }
  out += name + ",,,," + points(marks.headingPenaltyTotal) + ",,," + points(marks.timePenaltyTotal) + "," +
         points(marks.totalPenalty) + "\n";
}

}  // namespace

std::string marksCsv(const ComputedPlan& plan, int legs, const std::vector<MarkedStudent>& students) {
  const MarkedExercise only{"", "", &plan, legs};
  std::string out(kMarksCsvHeader);
  for (const MarkedStudent& s : students) appendMarksCsv(out, only, false, s.name, s.tables, s.marks);
  return out;
}

std::string classMarksCsv(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students) {
  std::string out = marksCsvHeader(true);
  for (const MarkedStudent& s : students)
    appendMarksCsv(out, exercises.at(s.exercise), true, s.name, s.tables, s.marks);
  return out;
}

MarksWriter::MarksWriter(std::ostream& out, const ComputedPlan& plan, int legs, bool csv)
    : MarksWriter(out, {MarkedExercise{"", "", &plan, legs}}, csv, false) {}

MarksWriter::MarksWriter(std::ostream& out, std::vector<MarkedExercise> exercises, bool csv, bool nameExercise)
    : out_(out), exercises_(std::move(exercises)), csv_(csv), nameExercise_(nameExercise) {
  if (csv_) pending_ = marksCsvHeader(nameExercise_);
}

void MarksWriter::add(const StudentAnswers& student) {
  const MarkedExercise& e = exercises_.at(student.exercise);
  const MarkingResults marks = computePenalties(*e.plan, student.tables, e.legs);
  if (csv_) {
    appendMarksCsv(pending_, e, nameExercise_, student.name, student.tables, marks);
  } else {
    appendMarksText(pending_, e, nameExercise_, student.name, student.tables, marks, first_);
  }
  first_ = false;
  if (pending_.size() > 65536) {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
  }
}

void MarksWriter::finish() {
  out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  pending_.clear();
}

}  // namespace korvale
