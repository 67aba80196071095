#include "grading/answers_csv.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "grading/penalties.h"
#include "grading/penalty_report.h"
#include "platform/cp437.h"
#include "core/numbers.h"
#include "core/time_text.h"

namespace korvale {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One line's fields; a quoted field keeps its blanks, an unquoted one loses
// the blanks around it.
std::optional<std::vector<std::string>> splitFields(std::string_view line, std::string& problem) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && kBlanks.find(line[i]) != std::string_view::npos) ++i;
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
      while (i < line.size() && kBlanks.find(line[i]) != std::string_view::npos) ++i;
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
  if (text.empty()) return 0.0f;
  const bool numeric = std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; }) &&
                       std::count(text.begin(), text.end(), '.') <= 1 && std::any_of(text.begin(), text.end(), isDigit);
  if (!numeric) {
    problem = std::string(column) + " " + quoted(text) + " is not a number";
  } else if (text.size() > 5) {
    problem = std::string(column) + " " + quoted(text) + " is longer than 5 characters";
  } else if (leadingNumber(text) > 360) {
    problem = std::string(column) + " " + quoted(text) + " is above 360";
  } else {
    return static_cast<float>(leadingNumber(text));
  }
  return std::nullopt;
}

// A whole number in digits, saturating well above any limit checked here.
std::optional<long> wholeNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  long value = 0;
  for (char c : text) value = std::min(value * 10 + (c - '0'), 1000000L);
  return value;
}

// Minutes or seconds as a LEG TIME cell holds them after typing the digits.
std::optional<std::string> cellTime(std::string_view column, std::string_view text, std::string& problem) {
  if (text.empty()) return std::string();
  const auto value = wholeNumber(text);
  if (!value) {
    problem = std::string(column) + " " + quoted(text) + " is not a whole number";
  } else if (*value > 59) {
    problem = std::string(column) + " " + quoted(text) + " is above 59";
  } else {
    return twoDigits(*value);
  }
  return std::nullopt;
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

struct StudentRows {
  std::array<int, kLegTableSize> lineOfLeg{};  // 0: no row yet
  bool legUnreadable = false;                   // a row whose leg could not be read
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
      if (i != index && exercises_[i].ident == e.ident) return e.file;
    return e.ident;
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
          files += (h == 0 ? "" : h + 1 == hits.size() ? " and " : ", ") + exercises_[hits[h]].file;
        return {std::nullopt, "exercise " + quoted(cell) + " is " + way.what + " of " + files +
                                  "; name the exercise by its path"};
      }
    }
    return {std::nullopt, "exercise " + quoted(cell) + " is none of the exercise files given"};
  }

  const std::vector<AnswersExercise>& exercises_;
  std::map<std::string, Found> found_;
};

AnswersParse parseAnswers(std::string_view csv, const std::vector<AnswersExercise>& exercises, bool named) {
  AnswersParse result;
  auto& errors = result.errors;
  const auto lines = splitLines(csv);
  for (const AnswersExercise& e : exercises) {
    if (e.legs < 1 || e.legs > kLegTableSize - 1)
      errors.push_back({1, named && exercises.size() > 1 ? e.file + ": the exercise has no legs to mark"
                                                          : "the exercise has no legs to mark"});
  }
  if (exercises.empty()) errors.push_back({1, "no exercise to mark"});
  if (!errors.empty()) return result;
  if (lines.empty() || trimmed(lines[0]).empty()) {
    errors.push_back({1, "the first line must be the header (student,leg,th,minutes,seconds)"});
    return result;
  }

  std::string problem;
  const auto header = splitFields(lines[0], problem);
  if (!header) {
    errors.push_back({1, problem});
    return result;
  }
  Columns columns;
  for (std::size_t c = 0; c < header->size(); ++c) {
    const std::string name = lowerCase(trimmed((*header)[c]));
    if (!isKnownColumn(name, named)) continue;
    if (!columns.index.emplace(name, c).second) errors.push_back({1, "the column " + quoted(name) + " appears twice"});
  }
  for (const std::string& name : kRequired)
    if (!columns.find(name)) errors.push_back({1, "the header has no column " + quoted(name)});
  result.exerciseColumn = named && columns.find(kExerciseColumn).has_value();
  if (exercises.size() > 1 && !result.exerciseColumn)
    errors.push_back({1, "the header has no column " + quoted(kExerciseColumn) +
                             ", which says whose exercise a row is when several exercise files are given"});
  if (!errors.empty()) return result;
  ExerciseFinder finder(exercises);

  std::map<std::string, std::size_t> studentIndex;
  std::vector<StudentRows> rowsOf;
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
    auto field = [&](const std::string& name) -> std::string_view { return (*fields)[*columns.find(name)]; };
    auto fail = [&](std::string message) { errors.push_back({line, std::move(message)}); };

    const std::string name(trimmed(field("student")));  // quoted or not
    if (name.empty()) {
      fail("the student's name is empty");
      continue;
    }
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; })) {
      fail("the student's name holds a control character");
      continue;
    }
    std::size_t exercise = 0;
    if (result.exerciseColumn) {
      const auto found = finder.find(std::string(trimmed(field(kExerciseColumn))), problem);
      if (!found) {
        fail(problem);
        continue;
      }
      exercise = *found;
    }
    auto [it, isNew] = studentIndex.emplace(name, result.students.size());
    if (isNew) {
      result.students.push_back({name, line, StudentTables{}, exercise});
      rowsOf.emplace_back();
    }
    StudentAnswers& student = result.students[it->second];
    StudentRows& rows = rowsOf[it->second];
    if (student.exercise != exercise) {
      fail("student " + quoted(name) + " is on exercise " + finder.shown(student.exercise) + " (line " +
           std::to_string(student.firstLine) + "), not " + finder.shown(exercise));
      continue;
    }
    const int legs = exercises[exercise].legs;

    const auto legText = field("leg");
    const auto leg = wholeNumber(legText);
    if (!leg || *leg < 1 || *leg > legs) {
      const std::string whose = result.exerciseColumn ? "exercise " + finder.shown(exercise) : "the exercise";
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

    StudentTables& t = student.tables;
    auto number = [&](const std::string& column, float& into) {
      if (!columns.find(column)) return;
      if (auto v = cellNumber(column, field(column), problem)) {
        into = *v;
      } else {
        fail(problem);
      }
    };
    auto time = [&](const std::string& column, std::string& into) {
      if (auto v = cellTime(column, field(column), problem)) {
        into = *v;
      } else {
        fail(problem);
      }
    };
    number("tt", t.studentTrack[k]);
    number("th", t.studentHeading[k]);
    number("gs", t.studentGroundSpeed[k]);
    time("minutes", t.studentLegMinutes[k]);
    time("seconds", t.studentLegSeconds[k]);
  }

  if (result.students.empty() && errors.empty()) errors.push_back({1, "no answers below the header"});
  for (std::size_t s = 0; s < result.students.size(); ++s) {
    if (rowsOf[s].legUnreadable) continue;
    const int legs = exercises[result.students[s].exercise].legs;
    for (int leg = 1; leg <= legs; ++leg)
      if (rowsOf[s].lineOfLeg[static_cast<std::size_t>(leg)] == 0)
        errors.push_back({result.students[s].firstLine, "student " + quoted(result.students[s].name) +
                                                            " has no row for leg " + std::to_string(leg)});
  }
  if (!errors.empty()) {
    std::stable_sort(errors.begin(), errors.end(),
                     [](const AnswersError& a, const AnswersError& b) { return a.line < b.line; });
    result.students.clear();
  }
  return result;
}

}  // namespace

AnswersParse parseAnswersCsv(std::string_view csv, int legs) {
  return parseAnswers(csv, {AnswersExercise{"", "", legs}}, false);
}

AnswersParse parseAnswersCsv(std::string_view csv, const std::vector<AnswersExercise>& exercises) {
  return parseAnswers(csv, exercises, true);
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

std::string reportsText(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students,
                        bool nameExercise) {
  std::string out;
  for (std::size_t s = 0; s < students.size(); ++s) {
    const MarkedStudent& student = students[s];
    const MarkedExercise& e = exercises.at(student.exercise);
    if (s > 0) out += "\n";
    out += "STUDENT: " + student.name + "\n";
    if (nameExercise) out += "EXERCISE: " + e.ident + " (" + e.file + ")\n";
    out += "\n";
    for (const std::string& line : reportLines(penaltyReport(*e.plan, student.tables, student.marks, e.legs)))
      out += cp437ToUtf8(line) + "\n";
  }
  return out;
}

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

std::string marksRows(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students,
                      bool nameExercise) {
  std::string out = nameExercise ? "file,ident," : "";
  out += "student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,time_penalty,total_penalty\n";
  for (const MarkedStudent& s : students) {
    const MarkedExercise& e = exercises.at(s.exercise);
    const ComputedPlan& plan = *e.plan;
    const int legs = std::clamp(e.legs, 0, kLegTableSize - 1);
    const std::string name = (nameExercise ? csvField(e.file) + "," + csvField(e.ident) + "," : "") + csvField(s.name);
    for (int i = 1; i <= legs; ++i) {
      const auto leg = static_cast<std::size_t>(i);
      out += name + "," + std::to_string(i) + "," + typedNumber(s.tables.studentHeading[leg]) + "," +
             csvField(plan.legHeadingText[leg]) + "," + points(s.marks.headingPenalty[leg]) + "," +
             csvField(s.marks.studentLegTime[leg]) + "," + csvField(plan.legTimeText[leg]) + "," +
             points(s.marks.timePenalty[leg]) + ",\n";
    }
    out += name + ",,,," + points(s.marks.headingPenaltyTotal) + ",,," + points(s.marks.timePenaltyTotal) + "," +
           points(s.marks.totalPenalty) + "\n";
  }
  return out;
}

}  // namespace

std::string marksText(const ComputedPlan& plan, int legs, const std::vector<MarkedStudent>& students) {
  return reportsText({MarkedExercise{"", "", &plan, legs}}, students, false);
}

std::string marksCsv(const ComputedPlan& plan, int legs, const std::vector<MarkedStudent>& students) {
  return marksRows({MarkedExercise{"", "", &plan, legs}}, students, false);
}

std::string classMarksText(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students) {
  return reportsText(exercises, students, true);
}

std::string classMarksCsv(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students) {
  return marksRows(exercises, students, true);
}

}  // namespace korvale
