#include "grading/plan_cells.h"

#include "grading/answers_check.h"

namespace korvale {
namespace {

// The answers file's cell rule gives "COLUMN TEXT is ..."; without a column
// the sentence is about the text alone.
std::string withoutColumn(const std::string& problem) {
  return !problem.empty() && problem.front() == ' ' ? problem.substr(1) : problem;
}

}  // namespace

// The rules are those of the answers file (grading/answers_check.h), the
// point as the decimal mark.
std::optional<float> planNumberCell(std::string_view text, std::string& problem) {
  auto value = answers::cellNumber("", text, ',', problem);
  if (!value) problem = withoutColumn(problem);
  return value;
}

std::optional<std::string> planTimeCell(std::string_view text, std::string& problem) {
  auto value = answers::cellTime("", text, problem);
  if (!value) problem = withoutColumn(problem);
  return value;
}

}  // namespace korvale
