#pragma once
// The flight plan of the exercise in memory: the leg distances, headings,
// ground speeds and times, the procedure turns, the time schedule, the total
// distance and the landing time.
#include <optional>
#include <string>

#include "core/exercise.h"
#include "core/system.h"

namespace korvale {

// Why an exercise cannot be computed (data that only an exercise file
// written by other means can hold: a TAS of 0, a wind as strong as the TAS,
// a ground speed that rounds to 0, more than 11 legs, numbers that are not
// numbers). Empty when the plan can be computed.
struct PlanProblem {
  std::string reason;  // second line of the refusal, upper case
};
std::optional<PlanProblem> planProblem(const Exercise& ex);

// Computes the whole plan into the record. Never divides by zero or leaves
// the leg tables, whatever the data; the results are only meaningful when
// planProblem found nothing.
void computePlan(Exercise& ex);

// planProblem and then, when it finds nothing, computePlan, with each leg's
// wind triangle solved once. The record is left as it was on a problem.
std::optional<PlanProblem> checkAndComputePlan(Exercise& ex);

// The background, then "CALCULATING" and the plan of the exercise in memory.
// An exercise that cannot be computed loses its plan and is refused with a
// window; the function then ends at the head of the current menu.
void computeFlightPlan(System& sys);

// Refuses an exercise without a computed plan (PRINT, FORM, FP.PEN): the
// missing-exercise window when there is none, the window of the refused
// computation when it could not be computed; then back to the menu head.
void requireComputedPlan(System& sys);

// The refusal's first line.
inline constexpr const char* kPlanRefusedLine = "EXERCISE CANNOT BE COMPUTED";

}  // namespace korvale
