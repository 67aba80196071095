#include "navcalc/flight_plan.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "navcalc/navcalc_messages.h"
#include "navcalc/wind_triangle.h"
#include "core/numbers.h"
#include "core/screen_kit.h"
#include "core/time_text.h"

namespace korvale {
namespace {

bool finite(float v) { return std::isfinite(v); }

// Numbers used as whole minutes must fit 64 bits comfortably.
bool usableMinutes(float v) { return finite(v) && std::fabs(v) < 1e6f; }

// Flying minutes as whole minutes for the time texts; what is not a usable
// number counts as 0 (such an exercise is refused before it is computed).
std::int64_t wholeMinutes(float v) { return usableMinutes(v) ? roundHalfEven(v) : 0; }

// What the plan takes from each leg's arithmetic, solved once per leg.
struct SolvedLeg {
  float distance = 0;
  WindSolution wind;
};
using SolvedLegs = std::array<SolvedLeg, kLegTableSize>;

SolvedLeg solveLeg(const Exercise& ex, std::size_t k, float degToRad) {
  return SolvedLeg{legDistanceNm(ex.legMapDistance[k], ex.nmPerMapUnit),
                   solveWindTriangle(ex.legTrack[k], ex.tas, ex.windDirection, ex.windSpeed, degToRad)};
}

// The checks of planProblem; the legs solved on the way are left in `legs`.
std::optional<PlanProblem> solveChecked(const Exercise& ex, SolvedLegs& legs) {
  if (!finite(ex.legCount)) return PlanProblem{"NUMBER OF LEGS NOT VALID"};
  if (ex.legCount > static_cast<float>(kLegTableSize - 1)) return PlanProblem{"NOT MORE THAN 11 LEGS ALLOWED"};
  if (!finite(ex.tas)) return PlanProblem{"TAS NOT VALID"};
  if (ex.tas <= 0) return PlanProblem{"TAS MUST BE ABOVE 0 kts"};
  if (!finite(ex.windDirection) || !finite(ex.windSpeed)) return PlanProblem{"WIND NOT VALID"};
  if (std::fabs(ex.windSpeed) >= ex.tas) return PlanProblem{"WIND MUST BE WEAKER THAN TAS"};
  if (!finite(ex.nmPerMapUnit)) return PlanProblem{"MAP SCALE NOT VALID"};
  if (!usableMinutes(ex.minutesToStart) || !usableMinutes(ex.minutesReturn))
    return PlanProblem{"FLYING MINUTES NOT VALID"};

  const float degToRad = degToRadConstant();
  const int legCount = ex.legs();
  for (int i = 1; i <= legCount; ++i) {
    auto k = static_cast<std::size_t>(i);
    auto legNotValid = [i] { return PlanProblem{"LEG" + plainNumber(static_cast<double>(i)) + " NOT VALID"}; };
    if (!finite(ex.legTrack[k]) || !finite(ex.legMapDistance[k])) return legNotValid();
    const SolvedLeg& leg = legs[k] = solveLeg(ex, k, degToRad);
    if (!finite(leg.distance)) return legNotValid();
    if (!finite(leg.wind.heading) || !finite(leg.wind.groundSpeed)) return legNotValid();
    if (leg.wind.groundSpeed <= 0) return PlanProblem{"NO GROUND SPEED ON LEG" + plainNumber(static_cast<double>(i))};
  }
  return std::nullopt;
}

// The plan from the solved legs 1 to legs().
void writePlan(Exercise& ex, const SolvedLegs& solved) {
  // The schedule runs on the clock numbers; each time text is written once.
  ClockTime clock = addToTime(readTime(ex.takeOffTime), wholeMinutes(ex.minutesToStart), 0);
  setTimeText(ex.passStartTime, clock);
  ex.degToRad = degToRadConstant();
  setTimeText(ex.scheduleTime[0], clock);
  ex.totalDistance = 0;
  ex.legProcedureTurn[1] = 0;

  const int legs = ex.legs();
  for (int i = 1; i <= legs; ++i) {
    auto k = static_cast<std::size_t>(i);
    ex.legDistance[k] = solved[k].distance;
    ex.totalDistance += ex.legDistance[k];

    const WindSolution& w = solved[k].wind;
    if (!w.straightWind) ex.windCorrection = w.windCorrection;
    ex.legHeading[k] = w.heading;
    ex.legGroundSpeed[k] = w.groundSpeed;
    setThreeDigitText(ex.legHeadingText[k], ex.legHeading[k]);

    LegTime t;
    if (ex.legGroundSpeed[k] > 0) t = legTime(ex.legDistance[k], ex.legGroundSpeed[k]);
    setMinutesSecondsText(ex.legTimeText[k], t.minutes, t.seconds);

    if (i >= 2) ex.legProcedureTurn[k] = needsProcedureTurn(ex.legTrack[k - 1], ex.legTrack[k]) ? 1.0f : 0.0f;
    // The turn's minute is added on its own so that a leg of 60 minutes
    // (59:59.6 rounded) never asks for more than one carry of the hour.
    clock = addToTime(clock, t.minutes, t.seconds);
    if (ex.legProcedureTurn[k] == 1) clock = addToTime(clock, 1, 0);
    setTimeText(ex.scheduleTime[k], clock);
  }

  // The return flight and the minute up make one number of minutes.
  ClockTime landing = addToTime(clock, wholeMinutes(1 + ex.minutesReturn), 0);
  landing.seconds = 0;  // moved up to the next whole minute
  setTimeText(ex.landingTime, landing);
}

}  // namespace

std::optional<PlanProblem> planProblem(const Exercise& ex) {
  SolvedLegs legs;
  return solveChecked(ex, legs);
}

void computePlan(Exercise& ex) {
  SolvedLegs legs;
  const float degToRad = degToRadConstant();
  const int legCount = ex.legs();
  for (int i = 1; i <= legCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    legs[k] = solveLeg(ex, k, degToRad);
  }
  writePlan(ex, legs);
}

std::optional<PlanProblem> checkAndComputePlan(Exercise& ex) {
  SolvedLegs legs;
  if (auto problem = solveChecked(ex, legs)) return problem;
  writePlan(ex, legs);
  return std::nullopt;
}

namespace {

// The refusal window of an exercise that cannot be computed; the function
// that met it is abandoned.
[[noreturn]] void refusePlan(System& sys, const PlanProblem& problem) {
  msg::planRefused(sys, problem.reason);
  throw GoToMenu{sys.currentMenu()};
}

}  // namespace

void computeFlightPlan(System& sys) {
  drawBackground(sys);
  SolvedLegs legs;
  if (auto problem = solveChecked(sys.ex, legs)) {
    sys.ex.plan() = {};  // a failed exercise leaves no plan of an earlier one behind
    refusePlan(sys, *problem);
  }
  msg::calculating(sys);
  writePlan(sys.ex, legs);
}

void requireComputedPlan(System& sys) {
  if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
  if (sys.ex.computed()) return;
  // The exercise in memory was refused by the computation: the same window
  // again, over the screen as it stands. Without a reason it never was whole.
  if (auto problem = planProblem(sys.ex)) refusePlan(sys, *problem);
  msg::noExerciseInMemory(sys);
}

}  // namespace korvale
