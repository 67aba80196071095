// The marks of a class as text reports and CSV, one student after another.
#include <algorithm>
#include <ostream>

#include "core/numbers.h"
#include "grading/answers_csv.h"
#include "grading/penalties.h"
#include "grading/penalty_report.h"
#include "platform/cp437.h"

namespace korvale {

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
