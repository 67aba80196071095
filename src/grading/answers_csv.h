#pragma once
// Marking a whole class at once (`korvale mark FILE --answers CSV`): the
// students' answers for one exercise as CSV, and the marks as text reports
// or CSV. The marks come from computePenalties, as on the screen.
//
// The answers have a header line naming the columns (any order, case and
// surrounding blanks ignored, unknown columns ignored) and one row per
// student and leg:
//   student  the student's name: not empty, no control characters (C0, DEL, C1), blanks
//            around it do not count
//   leg      1 to the exercise's number of legs; every leg once per student
//   th       true heading, as typed into the table's TH cell
//   minutes  leg time minutes, as typed into the LEG TIME cells
//   seconds  leg time seconds
//   tt, gs   optional: true track and ground speed, kept but not marked
//   exercise when the answers are marked against named exercise files: the
//            ident of the row's exercise ("#3"), its file name
//            ("NAVEX#3.DTA", either case) or its path as given. Needed
//            when there are several; a student has one exercise.
// An empty cell is a cell the student left empty.
//
// Each value is taken as the flight-plan table would hold it after typing
// the same characters into its cell:
//   th, tt, gs: a number of digits and at most one point, at most 5
//     characters and at most 360 ("85.5", "087", ".5"); its value is stored.
//     The table drops anything longer or larger, so such a value is refused.
//   minutes, seconds: a whole number 0 to 59 in digits ("7", "07", "007");
//     stored as two digits ("07"), which is what typing those digits into a
//     LEG TIME cell leaves. The cell drops 60 and above, so they are refused.
// Rows are CR LF or LF terminated; a field may be double-quoted ("" inside
// for a quote) but must end on its line. Blank lines are skipped. The
// fields are separated by commas, or by semicolons or tabs when the header
// is (as spreadsheets save CSV where the comma is the decimal mark: there a
// decimal comma in th, tt and gs is taken as the point).
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/exercise.h"

namespace korvale {

// The largest answers file read: the answers of some 200,000 students of
// 11 legs, far beyond any class or a school's year (10,000 students of 8
// legs take some 2 MB); the 64 KB of the exercise files bound only those.
inline constexpr std::size_t kMaxAnswersBytes = 64 * 1024 * 1024;

struct StudentAnswers {
  std::string name;
  int firstLine = 0;      // the line of the student's first row
  StudentTables tables;
  std::size_t exercise = 0;  // which of the exercises marked
};

struct AnswersError {
  int line = 0;           // 1 is the header; 0: the file as a whole
  std::string message;
};

// Either every student (in the order of their first row) and no errors, or
// no students and the errors found, ordered by line: the first 20, then
// one on line 0 that says how many more there were. A field quoted in a
// message is cut after 40 characters; an exercise cell that names none of
// the exercises is one error, at its first row, with its number of rows.
struct AnswersParse {
  std::vector<StudentAnswers> students;
  std::vector<AnswersError> errors;
  bool exerciseColumn = false;  // the rows name their exercises
};

// The answers of one exercise of `legs` legs (an exercise column is ignored).
AnswersParse parseAnswersCsv(std::string_view csv, int legs);

// An exercise file the rows may belong to.
struct AnswersExercise {
  std::string file;   // as given on the command line
  std::string ident;
  int legs = 0;
};
// The answers of a class marked against `exercises`: each row names its
// exercise in the exercise column, which may be left out when there is one.
AnswersParse parseAnswersCsv(std::string_view csv, const std::vector<AnswersExercise>& exercises);
// Whether the header of the answers has the exercise column.
bool answersNameExercises(std::string_view csv);

// The same rows checked the same way, but each student's answers handed to
// `each` in the order of their first rows, one student at a time, so that a
// whole year's answers are never held at once. Returns the errors, ordered
// by line; when there are any, `each` is never called.
std::vector<AnswersError> forEachStudentAnswers(std::string_view csv, int legs,
                                                const std::function<void(const StudentAnswers&)>& each);
// The same for a class marked against `exercises`.
std::vector<AnswersError> forEachStudentAnswers(std::string_view csv, const std::vector<AnswersExercise>& exercises,
                                                const std::function<void(const StudentAnswers&)>& each);

struct MarkedStudent {
  std::string name;
  StudentTables tables;
  MarkingResults marks;
  std::size_t exercise = 0;
};

// An exercise as the marks show it: its file and ident as printable text.
struct MarkedExercise {
  std::string file;
  std::string ident;
  const ComputedPlan* plan = nullptr;
  int legs = 0;
};

// Marks every student against the computed plan.
std::vector<MarkedStudent> markStudents(const ComputedPlan& plan, int legs, const std::vector<StudentAnswers>& students);

// Per student "STUDENT: " and the name, an empty line and the report as the
// screen shows it (rows 5 to the total line, at their columns, UTF-8); an
// empty line between students.
std::string marksText(const ComputedPlan& plan, int legs, const std::vector<MarkedStudent>& students);

// Header student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,
// time_penalty,total_penalty; one row per student and leg (total_penalty
// empty), then one row with an empty leg and the totals: the two column
// totals (not capped) under th_penalty and time_penalty and the total
// (at most 350) under total_penalty.
std::string marksCsv(const ComputedPlan& plan, int legs, const std::vector<MarkedStudent>& students);

// A class of several exercises: each student against their own exercise.
// The text reports have "EXERCISE: " with the ident and the file under the
// student's name; the CSV has the columns file and ident first, on every
// row, the totals too.
std::vector<MarkedStudent> markStudents(const std::vector<MarkedExercise>& exercises,
                                        const std::vector<StudentAnswers>& students);
std::string classMarksText(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students);
std::string classMarksCsv(const std::vector<MarkedExercise>& exercises, const std::vector<MarkedStudent>& students);

// Writes the marks of one student after another to `out` as marksText
// gives them (marksCsv with `csv`), so that a whole year's marks are never
// held at once: add() each student, then finish().
class MarksWriter {
 public:
  MarksWriter(std::ostream& out, const ComputedPlan& plan, int legs, bool csv);
  // A class of several exercises (`nameExercise`: as classMarksText and
  // classMarksCsv give them).
  MarksWriter(std::ostream& out, std::vector<MarkedExercise> exercises, bool csv, bool nameExercise);
  void add(const StudentAnswers& student);
  void finish();

 private:
  std::ostream& out_;
  std::vector<MarkedExercise> exercises_;
  bool csv_;
  bool nameExercise_;
  bool first_ = true;
  std::string pending_;  // written in pieces of some 64 KB
};

}  // namespace korvale
