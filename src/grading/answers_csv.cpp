#include "grading/answers_csv.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "core/numbers.h"
#include "core/time_text.h"
#include "grading/answers_check.h"
#include "platform/cp437.h"

namespace korvale {
namespace answers {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A blank around a field: a space, or a tab where the tab does not separate fields.
bool isBlank(char c, char separator) { return (c == ' ' || c == '\t') && c != separator; }

// Without the blanks around it.
std::string_view trimmed(std::string_view text, char separator = ',') {
  std::size_t first = 0, end = text.size();
  while (first < end && isBlank(text[first], separator)) ++first;
  while (end > first && isBlank(text[end - 1], separator)) --end;
  return text.substr(first, end - first);
}

// Changes A to Z only, whatever the locale. The bytes of UTF-8 letters outside ASCII pass through
// unchanged, so those compare exactly.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equalNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && lowerCase(a) == lowerCase(b); }

// Only "/" parts directories; a path without one is its own file name.
std::string_view baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A whole number in digits, saturating well above any limit checked here.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = std::min<std::int64_t>(value * 10 + (c - '0'), 1000000);
  return value;
}

// The lines of the answers one after another, each without its line end.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;  // spreadsheets write a UTF-8 mark
  }
  bool next(std::string_view& line, std::uint32_t& offset) {
    if (at_ >= text_.size()) return false;
    offset = static_cast<std::uint32_t>(at_);
    line = lineAt(text_, at_);
    const std::size_t end = text_.find('\n', at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }
  static std::string_view lineAt(std::string_view text, std::size_t offset) {
    std::string_view line = text.substr(offset, text.find('\n', offset) - offset);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
};

const std::array<std::string_view, 5> kRequired = {"student", "leg", "th", "minutes", "seconds"};
const std::array<std::string_view, 2> kOptional = {"tt", "gs"};
constexpr std::string_view kExerciseColumn = "exercise";

bool isKnownColumn(std::string_view name, bool named) {
  return std::find(kRequired.begin(), kRequired.end(), name) != kRequired.end() ||
         std::find(kOptional.begin(), kOptional.end(), name) != kOptional.end() || (named && name == kExerciseColumn);
}

// A quoted field from its opening quote at `i`; `i` ends after its closing one.
bool quotedField(std::string_view line, std::size_t& i, std::string& field) {
  for (++i; i < line.size(); ++i) {
    if (line[i] != '"') {
      field += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else {
      ++i;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string shownField(std::string_view text) {
  // Cut after 40 characters of UTF-8 (a byte that begins no sequence counts as one).
  std::size_t end = 0, characters = 0;
  while (end < text.size() && characters < kShownFieldCharacters) {
    ++end, ++characters;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return "\"" + terminalSafeText(text.substr(0, end)) + (end < text.size() ? "...\"" : "\"");
}

void ErrorList::add(int line, std::string message) {
  ++count_;
  if (!wants(line)) return;
  const auto at = std::upper_bound(kept_.begin(), kept_.end(), line,
                                   [](int l, const AnswersError& e) { return l < e.line; });
  kept_.insert(at, AnswersError{line, std::move(message)});
  if (kept_.size() > shown_) kept_.pop_back();
}

std::vector<AnswersError> ErrorList::take() {
  std::vector<AnswersError> errors = std::move(kept_);
  if (count_ > errors.size()) {
    const std::size_t more = count_ - errors.size();
    errors.push_back({0, std::to_string(more) + (more == 1 ? " more error" : " more errors") + " not shown"});
  }
  kept_.clear();
  count_ = 0;
  return errors;
}

char headerSeparator(std::string_view header) {
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
  bool inQuotes = false;
  for (char c : header) {
    if (c == '"') inQuotes = !inQuotes;
    for (std::size_t s = 0; s < kSeparators.size(); ++s)
      if (!inQuotes && c == kSeparators[s]) ++counts[s];
  }
  return kSeparators[static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin())];
}

std::optional<std::vector<std::string>> splitFields(std::string_view line, char separator, std::string& problem) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && isBlank(line[i], separator)) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      if (!quotedField(line, i, field)) {
        problem = "a quoted field does not end on its line";
        return std::nullopt;
      }
      while (i < line.size() && isBlank(line[i], separator)) ++i;
      if (i < line.size() && line[i] != separator) {
        problem = "text after the closing quote of a field";
        return std::nullopt;
      }
    } else {
      const auto end = std::min(line.find(separator, i), line.size());
      field = std::string(trimmed(line.substr(i, end - i), separator));
      i = end;
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return fields;
    ++i;  // the separator
  }
}

std::optional<Header> readHeader(std::string_view line, bool named, std::size_t exercises, ErrorList& errors) {
  if (trimmed(line).empty()) {
    errors.add(1, "the first line must be the header (student,leg,th,minutes,seconds)");
    return std::nullopt;
  }
  Header header;
  header.separator = headerSeparator(line);
  std::string problem;
  const auto names = splitFields(line, header.separator, problem);
  if (!names) {
    errors.add(1, problem);
    return std::nullopt;
  }
  header.fieldCount = names->size();
  std::map<std::string, std::size_t, std::less<>> index;
  for (std::size_t c = 0; c < names->size(); ++c) {
    const std::string name = lowerCase(trimmed((*names)[c]));
    if (isKnownColumn(name, named) && !index.emplace(name, c).second)
      errors.add(1, "the column " + shownField(name) + " appears twice");
  }
  const bool noneKnown = std::none_of(kRequired.begin(), kRequired.end(),
                                      [&](std::string_view name) { return index.count(name) != 0; });
  if (noneKnown) {
    errors.add(1, "the header has none of the columns student, leg, th, minutes, seconds (the fields are "
                  "separated by commas, semicolons or tabs)");
  } else {
    for (std::string_view name : kRequired)
      if (!index.count(name)) errors.add(1, "the header has no column " + shownField(name));
  }
  const auto at = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto it = index.find(name);
    return it == index.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  };
  if (exercises > 1 && !at(kExerciseColumn))
    errors.add(1, "the header has no column " + shownField(kExerciseColumn) +
                      ", which says whose exercise a row is when several exercise files are given");
  if (!errors.empty()) return std::nullopt;
  header.places = {*at("student"),           *at("leg"),
                   at(kExerciseColumn),      {"tt", at("tt")},
                   {"th", at("th")},         {"gs", at("gs")},
                   {"minutes", at("minutes")}, {"seconds", at("seconds")}};
  return header;
}

std::optional<float> cellNumber(std::string_view column, std::string_view text, char separator, std::string& problem) {
  if (text.empty()) return 0.0f;
  std::string value(text);
  if (separator != ',') std::replace(value.begin(), value.end(), ',', '.');
  const bool numeric = std::all_of(value.begin(), value.end(), [](char c) { return isDigit(c) || c == '.'; }) &&
                       std::count(value.begin(), value.end(), '.') <= 1 &&
                       std::any_of(value.begin(), value.end(), isDigit);
  if (!numeric) {
    problem = std::string(column) + " " + shownField(text) + " is not a number";
  } else if (value.size() > 5) {
    problem = std::string(column) + " " + shownField(text) + " is longer than 5 characters";
  } else if (leadingNumber(value) > 360) {
    problem = std::string(column) + " " + shownField(text) + " is above 360";
  } else {
    return static_cast<float>(leadingNumber(value));
  }
  return std::nullopt;
}

std::optional<std::string> cellTime(std::string_view column, std::string_view text, std::string& problem) {
  if (text.empty()) return std::string();
  const auto value = wholeNumber(text);
  if (!value) {
    problem = std::string(column) + " " + shownField(text) + " is not a whole number";
  } else if (*value > 59) {
    problem = std::string(column) + " " + shownField(text) + " is above 59";
  } else {
    return twoDigits(*value);
  }
  return std::nullopt;
}

void StudentIndex::reserve(std::size_t students) {
  students_.reserve(students);
  std::size_t slots = 16;
  while (slots < 2 * students) slots *= 2;
  slots_.assign(slots, 0);
}

StudentRows& StudentIndex::find(std::string_view name, std::uint32_t firstLine, std::uint32_t exercise) {
  if (slots_.empty() || 2 * (students_.size() + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = std::hash<std::string_view>{}(name) & mask;; s = (s + 1) & mask) {
    if (slots_[s] == 0) {
      StudentRows rows;
      rows.nameAt = static_cast<std::uint32_t>(names_.size());
      rows.nameSize = static_cast<std::uint32_t>(name.size());
      rows.firstLine = firstLine;
      rows.exercise = exercise;
      names_.append(name);
      students_.push_back(rows);
      slots_[s] = static_cast<std::uint32_t>(students_.size());
      return students_.back();
    }
    StudentRows& rows = students_[slots_[s] - 1];
    if (this->name(rows) == name) return rows;
  }
}

void StudentIndex::grow() {
  slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < students_.size(); ++i) {
    std::size_t s = std::hash<std::string_view>{}(name(students_[i])) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }
}

std::optional<std::size_t> ExerciseFinder::find(std::string_view cell, int line, ErrorList& errors) {
  auto known = found_.find(cell);
  if (known == found_.end()) {
    Found found = look(cell);
    // The cells are kept up to a bound; past it a bad cell is an error of its own row.
    constexpr std::size_t kKeptBytes = 1 << 20;
    if (found.index || foundBytes_ + cell.size() <= kKeptBytes) {
      foundBytes_ += cell.size();
      found.firstLine = line;
      known = found_.emplace(std::string(cell), std::move(found)).first;
    } else {
      errors.add(line, found.problem);
      return std::nullopt;
    }
  }
  ++known->second.rows;
  return known->second.index;
}

void ExerciseFinder::report(ErrorList& errors) const {
  for (const auto& [cell, found] : found_)
    if (!found.index)
      errors.addMade(found.firstLine, [&, &found = found] {
        return found.problem + " (" + std::to_string(found.rows) + (found.rows == 1 ? " row)" : " rows)");
      });
}

std::string ExerciseFinder::shown(std::size_t index) const {
  const AnswersExercise& e = exercises_[index];
  for (std::size_t i = 0; i < exercises_.size(); ++i)
    if (i != index && exercises_[i].ident == e.ident) return terminalSafeText(e.file);
  return terminalSafeText(e.ident);
}

ExerciseFinder::Found ExerciseFinder::look(std::string_view cell) const {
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
      return {std::nullopt, "exercise " + shownField(cell) + " is " + way.what + " of " + files +
                                "; name the exercise by its path"};
    }
  }
  return {std::nullopt, "exercise " + shownField(cell) + " is none of the exercise files given"};
}

namespace {

// The values of one leg's row into the student's tables; a refused value is
// told to `fail` and leaves its cell as it was.
template <typename Fail>
void readLegValues(const std::vector<std::string>& fields, const Header& header, std::size_t k, StudentTables& t,
                   Fail&& fail) {
  std::string problem;
  const ColumnPlaces& places = header.places;
  auto number = [&](const Column& column, float& into) {
    if (!column.at) return;
    if (auto v = cellNumber(column.name, fields[*column.at], header.separator, problem)) {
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

// One row on its way through the check.
struct RowChecker::Row {
  std::vector<std::string> fields;
  std::uint32_t offset = 0;
  int line = 0;
  std::size_t exercise = 0;
  StudentRows* student = nullptr;
};

RowChecker::RowChecker(std::string_view csv, const Header& header, const std::vector<AnswersExercise>& exercises,
                       ErrorList& errors)
    : csv_(csv), header_(header), exercises_(exercises), errors_(errors), finder_(exercises) {
  // Most files hold every leg of every student.
  int mostLegs = 1;
  for (const AnswersExercise& e : exercises) mostLegs = std::max(mostLegs, e.legs);
  students_.reserve(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) /
                        static_cast<std::size_t>(mostLegs) + 1);
}

void RowChecker::check(std::string_view text, std::uint32_t offset, int line) {
  if (trimmed(text).empty()) return;
  std::string problem;
  auto fields = splitFields(text, header_.separator, problem);
  if (!fields) {
    errors_.add(line, problem);
    return;
  }
  if (std::all_of(fields->begin(), fields->end(), [](const std::string& f) { return f.empty(); })) return;
  if (fields->size() != header_.fieldCount) {
    errors_.addMade(line, [&] {
      return std::to_string(fields->size()) + " fields, the header has " + std::to_string(header_.fieldCount);
    });
    return;
  }
  Row row{std::move(*fields), offset, line};
  if (!readStudent(row) || !readLeg(row)) return;
  readLegValues(row.fields, header_, 0, scratch_, [&](const std::string& message) { errors_.add(line, message); });
}

// The row's student and exercise: false when they are refused.
bool RowChecker::readStudent(Row& row) {
  const std::string_view name = trimmed(row.fields[header_.places.student]);  // quoted or not
  if (name.empty() || holdsControlCharacter(name)) {
    errors_.add(row.line, name.empty() ? "the student's name is empty" : "the student's name holds a control character");
    return false;
  }
  if (header_.places.exercise) {
    const auto found = finder_.find(trimmed(row.fields[*header_.places.exercise]), row.line, errors_);
    if (!found) return false;
    row.exercise = *found;
  }
  row.student = &students_.find(name, static_cast<std::uint32_t>(row.line), static_cast<std::uint32_t>(row.exercise));
  if (row.student->exercise != row.exercise) {
    errors_.addMade(row.line, [&] {
      return "student " + shownField(name) + " is on exercise " + finder_.shown(row.student->exercise) + " (line " +
             std::to_string(row.student->firstLine) + "), not " + finder_.shown(row.exercise);
    });
    return false;
  }
  return true;
}

// The row's leg, once for the student: false when it is refused.
bool RowChecker::readLeg(Row& row) {
  const int legs = exercises_[row.exercise].legs;
  const std::string_view legText = row.fields[header_.places.leg];
  const auto leg = wholeNumber(legText);
  if (!leg || *leg < 1 || *leg > legs) {
    errors_.addMade(row.line, [&] {
      const std::string whose = header_.places.exercise ? "exercise " + finder_.shown(row.exercise) : "the exercise";
      return "leg " + shownField(legText) + " is not a leg of " + whose + " (1 to " + std::to_string(legs) + ")";
    });
    row.student->legUnreadable = true;
    return false;
  }
  std::uint32_t& rowAt = row.student->rowAt[static_cast<std::size_t>(*leg - 1)];
  if (rowAt != 0) {
    errors_.addMade(row.line, [&] {
      return "student " + shownField(students_.name(*row.student)) + " has leg " + std::to_string(*leg) +
             " twice (first on line " + std::to_string(lineOf(rowAt)) + ")";
    });
    return false;
  }
  rowAt = row.offset;
  return true;
}

// The number of the line that begins at `offset` (only for a message shown).
int RowChecker::lineOf(std::uint32_t offset) const {
  return 1 + static_cast<int>(std::count(csv_.begin(), csv_.begin() + offset, '\n'));
}

void RowChecker::checkComplete() {
  finder_.report(errors_);
  if (students_.all().empty() && errors_.empty()) errors_.add(1, "no answers below the header");
  for (const StudentRows& rows : students_.all()) {
    if (rows.legUnreadable) continue;
    for (int leg = 1; leg <= exercises_[rows.exercise].legs; ++leg)
      if (rows.rowAt[static_cast<std::size_t>(leg - 1)] == 0)
        errors_.addMade(static_cast<int>(rows.firstLine), [&] {
          return "student " + shownField(students_.name(rows)) + " has no row for leg " + std::to_string(leg);
        });
  }
}

void eachStudent(std::string_view csv, const Header& header, const std::vector<AnswersExercise>& exercises,
                 const StudentIndex& students, const std::function<void(const StudentAnswers&)>& each) {
  StudentAnswers answers;
  std::string problem;
  auto cannotFail = [](const std::string&) {};
  for (const StudentRows& rows : students.all()) {
    answers.name = std::string(students.name(rows));
    answers.firstLine = static_cast<int>(rows.firstLine);
    answers.exercise = rows.exercise;
    answers.tables = StudentTables{};
    for (int leg = 1; leg <= exercises[rows.exercise].legs; ++leg) {
      const auto k = static_cast<std::size_t>(leg);
      const auto fields = splitFields(Lines::lineAt(csv, rows.rowAt[k - 1]), header.separator, problem);
      readLegValues(*fields, header, k, answers.tables, cannotFail);
    }
    each(answers);
  }
}

namespace {

// The exercises themselves: each has legs to mark.
bool checkExercises(const std::vector<AnswersExercise>& exercises, ErrorList& errors) {
  for (const AnswersExercise& e : exercises)
    if (e.legs < 1 || e.legs > kLegTableSize - 1)
      errors.add(1, exercises.size() > 1 ? terminalSafeText(e.file) + ": the exercise has no legs to mark"
                                         : "the exercise has no legs to mark");
  if (exercises.empty()) errors.add(1, "no exercise to mark");
  return errors.empty();
}

// Checks every row against the exercises (by the exercise column when
// `named`), then hands each student's answers to `each`.
std::vector<AnswersError> checkThenEachStudent(std::string_view csv, const std::vector<AnswersExercise>& exercises,
                                               bool named, const std::function<void(const StudentAnswers&)>& each) {
  ErrorList errors;
  if (csv.size() >= std::numeric_limits<std::uint32_t>::max()) {
    errors.add(1, "the answers are larger than any class needs");
    return errors.take();
  }
  if (!checkExercises(exercises, errors)) return errors.take();
  Lines lines(csv);
  std::string_view text;
  std::uint32_t offset = 0;
  const bool any = lines.next(text, offset);
  const std::optional<Header> header = readHeader(any ? text : "", named, exercises.size(), errors);
  if (!header) return errors.take();
  RowChecker rows(csv, *header, exercises, errors);
  while (lines.next(text, offset)) rows.check(text, offset, lines.number());
  rows.checkComplete();
  if (!errors.empty()) return errors.take();
  eachStudent(csv, *header, exercises, rows.students(), each);
  return {};
}

}  // namespace
}  // namespace answers

std::vector<AnswersError> forEachStudentAnswers(std::string_view csv, int legs,
                                                const std::function<void(const StudentAnswers&)>& each) {
  return answers::checkThenEachStudent(csv, {AnswersExercise{"", "", legs}}, false, each);
}

std::vector<AnswersError> forEachStudentAnswers(std::string_view csv, const std::vector<AnswersExercise>& exercises,
                                                const std::function<void(const StudentAnswers&)>& each) {
  return answers::checkThenEachStudent(csv, exercises, true, each);
}

bool answersNameExercises(std::string_view csv) {
  if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);
  std::string_view line = csv.substr(0, csv.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string problem;
  const auto header = answers::splitFields(line, answers::headerSeparator(line), problem);
  return header && std::any_of(header->begin(), header->end(), [](const std::string& name) {
           return answers::lowerCase(answers::trimmed(name)) == answers::kExerciseColumn;
         });
}

AnswersParse parseAnswersCsv(std::string_view csv, int legs) {
  AnswersParse result;
  // The callback runs only after the whole file has passed, so the result has either errors or
  // students, not both.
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

}  // namespace korvale
