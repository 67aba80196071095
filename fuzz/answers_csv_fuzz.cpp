// Fuzz target for the answers of `korvale mark`: the first byte is the
// number of legs (1-11), the rest the CSV. Any bytes give either students or
// errors, never both, at most 20 errors in line order (and a count of the
// rest), each of a bounded length; every student has a name and the
// marks of every student can be computed and written.
#include "fuzz/fuzz_support.h"
#include "grading/answers_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  using fuzz::check;
  if (size == 0) return 0;
  const int legs = 1 + data[0] % 11;
  const std::string csv = fuzz::bytesOf(data + 1, size - 1);
  const AnswersParse parsed = parseAnswersCsv(csv, legs);
  check(parsed.students.empty() || parsed.errors.empty());
  // At most 20 errors by line, then perhaps one on line 0 that counts the rest.
  std::vector<AnswersError> shown = parsed.errors;
  if (!shown.empty() && shown.back().line == 0) shown.pop_back();
  check(shown.size() <= 20);
  for (std::size_t i = 1; i < shown.size(); ++i) check(shown[i - 1].line <= shown[i].line);
  for (const AnswersError& e : shown) check(e.line >= 1 && !e.message.empty() && e.message.size() < 1000);
  for (const StudentAnswers& s : parsed.students) check(!s.name.empty() && s.firstLine >= 2);
  if (parsed.students.empty()) return 0;
  ComputedPlan plan;
  const std::vector<MarkedStudent> marked = markStudents(plan, legs, parsed.students);
  check(marked.size() == parsed.students.size());
  check(!marksText(plan, legs, marked).empty());
  check(!marksCsv(plan, legs, marked).empty());
  return 0;
}
