/*
 * Turns a student's typed tables and the computed plan into penalty points, leg by leg from index
 * 1. Headings are compared as numbers, times as seconds rebuilt from text. The column totals add
 * up leg points that are already capped, and the grand total is capped once more. Clearing the
 * tables is a separate step because the report still reads them after marking.
 */
#include "grading/penalties.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/numbers.h"

namespace korvale {
namespace {

std::string_view firstTwo(std::string_view text) { return text.substr(0, std::min<std::size_t>(2, text.size())); }

std::string_view lastTwo(std::string_view text) { return text.substr(text.size() - std::min<std::size_t>(2, text.size())); }

float textValue(std::string_view text) { return static_cast<float>(leadingNumber(text)); }

// Planned 350 and typed 10 differ by 340, folded to 20, which costs 2 * (20 - 2) = 36 points.
// Flooring first makes 2.9 degrees free.
float headingPenalty(float planned, float typed) {
  float d = std::floor(std::fabs(planned - typed));
  if (d > 180) d = 360 - d;
  const float points = d < 3 ? 0.0f : 2 * (d - 2);
  return std::min(points, kMaxPenalty);
}

// Reads only the outer two characters at each end of the planned text, so "05:30" is 330 seconds;
// typed 5 and 20 is 320, costing 5 points.
float timePenalty(std::string_view plannedText, std::string_view minutes, std::string_view seconds) {
  const float planned = 60 * textValue(firstTwo(plannedText)) + textValue(lastTwo(plannedText));
  const float typed = 60 * textValue(minutes) + textValue(seconds);
  const float t = std::fabs(planned - typed);
  const float points = t > 5 ? std::floor(t - 5) : 0.0f;
  return std::min(points, kMaxPenalty);
}

template <typename T>
bool holdsSomething(const T& entry) {
  if constexpr (std::is_same_v<T, float>) {
    return entry != 0;
  } else {
    return !entry.empty();
  }
}

template <typename T>
void clearByLegOne(LegTable<T>& table) {
  // A zero number counts as empty here, so a leg-1 heading typed as 0 leaves the whole table
  // uncleared.
  if (holdsSomething(table[1])) table.fill(T{});
}

}  // namespace

MarkingResults computePenalties(const ComputedPlan& plan, const StudentTables& student, int legs) {
  legs = std::clamp(legs, 0, kLegTableSize - 1);
  MarkingResults marks;
  for (int i = 1; i <= legs; ++i) {
    const auto leg = static_cast<std::size_t>(i);
    marks.headingPenalty[leg] = headingPenalty(plan.legHeading[leg], student.studentHeading[leg]);
    marks.timePenalty[leg] =
        timePenalty(plan.legTimeText[leg], student.studentLegMinutes[leg], student.studentLegSeconds[leg]);
    marks.headingPenaltyTotal += marks.headingPenalty[leg];
    marks.timePenaltyTotal += marks.timePenalty[leg];
    marks.studentLegTime[leg] =
        std::string(lastTwo(student.studentLegMinutes[leg])) + ":" + std::string(lastTwo(student.studentLegSeconds[leg]));
  }
  marks.totalPenalty = std::min(marks.headingPenaltyTotal + marks.timePenaltyTotal, kMaxPenalty);
  return marks;
}

void clearStudentTables(StudentTables& student) {
  clearByLegOne(student.studentTrack);
  clearByLegOne(student.studentHeading);
  clearByLegOne(student.studentGroundSpeed);
  clearByLegOne(student.studentLegMinutes);
  clearByLegOne(student.studentLegSeconds);
}

}  // namespace korvale
