#pragma once
// The steps of checking an answers file (grading/answers_csv.h), each on
// its own: the header to the places of the columns, one row's check, the
// completeness of every student, and the second pass that reads each
// student's values again. The first pass keeps, per student, the name once
// and where each leg's row begins, so that checking a whole year's answers
// takes a small part of the file's size beside the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grading/answers_csv.h"

namespace korvale::answers {

// A field of the answers in a message: quoted, at most 40 characters
// (then "..."), its control characters as glyphs.
inline constexpr std::size_t kShownFieldCharacters = 40;
std::string shownField(std::string_view text);

// The errors shown of a file: the first 20 by line; those after them are
// only counted, so that a file of bad rows cannot flood the output.
class ErrorList {
 public:
  static constexpr std::size_t kShown = 20;
  explicit ErrorList(std::size_t shown = kShown) : shown_(shown) {}
  // Whether an error on `line` would be shown (else it is only counted).
  bool wants(int line) const { return kept_.size() < shown_ || line < kept_.back().line; }
  void add(int line, std::string message);
  // `message()` is made only when the error is shown.
  template <typename Message>
  void addMade(int line, Message&& message) {
    if (wants(line)) {
      add(line, message());
    } else {
      ++count_;
    }
  }
  bool empty() const { return count_ == 0; }
  std::size_t count() const { return count_; }
  // The errors shown, by line, and a last one on line 0 that says how many
  // more there were.
  std::vector<AnswersError> take();

 private:
  std::size_t shown_;
  std::size_t count_ = 0;
  std::vector<AnswersError> kept_;
};

// The separator of the fields as the header line shows it: the comma, the
// semicolon (spreadsheets' CSV where the comma is the decimal mark) or the
// tab, whichever stands most often outside quotes; the comma on a tie.
char headerSeparator(std::string_view header);

// One line's fields; a quoted field keeps its blanks, an unquoted one loses
// the blanks around it. Nothing, with `problem` set, for a bad quote.
std::optional<std::vector<std::string>> splitFields(std::string_view line, char separator, std::string& problem);

// Where a value column stands (none for an optional column left out).
struct Column {
  std::string_view name;
  std::optional<std::size_t> at;
};
struct ColumnPlaces {
  std::size_t student = 0, leg = 0;
  std::optional<std::size_t> exercise;  // only when the rows name their exercises
  Column track, heading, speed, minutes, seconds;
};
struct Header {
  char separator = ',';
  std::size_t fieldCount = 0;
  ColumnPlaces places;
};
// The header line to the places of the columns; errors go on line 1.
// `named`: the exercise column is read; `exercises`: how many are marked.
std::optional<Header> readHeader(std::string_view line, bool named, std::size_t exercises, ErrorList& errors);

// A TH, TT or GS value as the table's number cell holds it; a decimal comma
// is a point where the comma does not separate fields.
std::optional<float> cellNumber(std::string_view column, std::string_view text, char separator, std::string& problem);
// Minutes or seconds as a LEG TIME cell holds them after typing the digits.
std::optional<std::string> cellTime(std::string_view column, std::string_view text, std::string& problem);

// What is kept of each student while the rows are checked.
struct StudentRows {
  std::uint32_t nameAt = 0, nameSize = 0;  // in StudentIndex's names
  std::uint32_t firstLine = 0;
  std::uint32_t exercise = 0;
  std::array<std::uint32_t, kLegTableSize - 1> rowAt{};  // leg k's row begins at rowAt[k - 1]; 0: no row yet
  bool legUnreadable = false;                            // a row whose leg could not be read
};

// The students by name, in the order of their first rows.
class StudentIndex {
 public:
  void reserve(std::size_t students);
  // The student of `name`; added with `firstLine` and `exercise` when new.
  StudentRows& find(std::string_view name, std::uint32_t firstLine, std::uint32_t exercise);
  std::string_view name(const StudentRows& rows) const { return {names_.data() + rows.nameAt, rows.nameSize}; }
  const std::vector<StudentRows>& all() const { return students_; }

 private:
  void grow();
  std::string names_;
  std::vector<StudentRows> students_;
  std::vector<std::uint32_t> slots_;  // open addressing: 1 + the student's index, 0 for free
};

// Which exercise an exercise cell names: its path as given, else its file
// name in either case, else its ident. A cell that names none, or more than
// one, is one error at its first row with its number of rows.
class ExerciseFinder {
 public:
  explicit ExerciseFinder(const std::vector<AnswersExercise>& exercises) : exercises_(exercises) {}
  std::optional<std::size_t> find(std::string_view cell, int line, ErrorList& errors);
  // The errors of the cells that named no exercise, each with its rows.
  void report(ErrorList& errors) const;
  // How the messages name an exercise: its ident, or its file when another
  // exercise has the same ident.
  std::string shown(std::size_t index) const;

 private:
  struct Found {
    std::optional<std::size_t> index;
    std::string problem;
    int firstLine = 0;
    std::size_t rows = 0;
  };
  Found look(std::string_view cell) const;

  const std::vector<AnswersExercise>& exercises_;
  std::map<std::string, Found, std::less<>> found_;
  std::size_t foundBytes_ = 0;  // the cells kept, bounded
};

// Checks the rows against the exercises, one at a time, and keeps where
// each student's rows are.
class RowChecker {
 public:
  RowChecker(std::string_view csv, const Header& header, const std::vector<AnswersExercise>& exercises,
             ErrorList& errors);
  // The line beginning at `offset`, numbered `line`.
  void check(std::string_view text, std::uint32_t offset, int line);
  // After the last row: the students without a row for some leg, the cells
  // that named no exercise, and a file without answers.
  void checkComplete();
  const StudentIndex& students() const { return students_; }

 private:
  struct Row;
  bool readStudent(Row& row);
  bool readLeg(Row& row);
  int lineOf(std::uint32_t offset) const;

  std::string_view csv_;
  const Header& header_;
  const std::vector<AnswersExercise>& exercises_;
  ErrorList& errors_;
  ExerciseFinder finder_;
  StudentIndex students_;
  StudentTables scratch_;  // the values are only checked here
};

// The second pass: each student's values read again from their rows and
// handed to `each`, in the order of their first rows.
void eachStudent(std::string_view csv, const Header& header, const std::vector<AnswersExercise>& exercises,
                 const StudentIndex& students, const std::function<void(const StudentAnswers&)>& each);

}  // namespace korvale::answers
