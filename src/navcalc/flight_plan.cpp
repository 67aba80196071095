#include "navcalc/flight_plan.h"

#include <cmath>

#include "navcalc/navcalc_messages.h"
#include "navcalc/wind_triangle.h"
#include "shell/numbers.h"
#include "shell/screen_kit.h"
#include "shell/time_text.h"

namespace korvale {
namespace {

bool finite(float v) { return std::isfinite(v); }

// Numbers used as whole minutes must fit a long comfortably.
bool usableMinutes(float v) { return finite(v) && std::fabs(v) < 1e6f; }

// Flying minutes as whole minutes for the time texts; what is not a usable
// number counts as 0 (such an exercise is refused before it is computed).
long wholeMinutes(float v) { return usableMinutes(v) ? roundHalfEven(v) : 0; }

}  // namespace

std::optional<PlanProblem> planProblem(const Exercise& ex) {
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
  for (int i = 1; i <= ex.legs(); ++i) {
    auto k = static_cast<std::size_t>(i);
    auto legNotValid = [i] { return PlanProblem{"LEG" + plainNumber(static_cast<double>(i)) + " NOT VALID"}; };
    if (!finite(ex.legTrack[k]) || !finite(ex.legMapDistance[k])) return legNotValid();
    if (!finite(legDistanceNm(ex.legMapDistance[k], ex.nmPerMapUnit))) return legNotValid();
    WindSolution w = solveWindTriangle(ex.legTrack[k], ex.tas, ex.windDirection, ex.windSpeed, degToRad);
    if (!finite(w.heading) || !finite(w.groundSpeed)) return legNotValid();
    if (w.groundSpeed <= 0) return PlanProblem{"NO GROUND SPEED ON LEG" + plainNumber(static_cast<double>(i))};
  }
  return std::nullopt;
}

void computePlan(Exercise& ex) {
  ex.passStartTime = addToTime(ex.takeOffTime, wholeMinutes(ex.minutesToStart), 0);
  ex.degToRad = degToRadConstant();
  ex.scheduleTime[0] = ex.passStartTime;
  ex.totalDistance = 0;
  ex.legProcedureTurn[1] = 0;

  const int legs = ex.legs();
  for (int i = 1; i <= legs; ++i) {
    auto k = static_cast<std::size_t>(i);
    ex.legDistance[k] = legDistanceNm(ex.legMapDistance[k], ex.nmPerMapUnit);
    ex.totalDistance += ex.legDistance[k];

    WindSolution w = solveWindTriangle(ex.legTrack[k], ex.tas, ex.windDirection, ex.windSpeed, ex.degToRad);
    if (!w.straightWind) ex.windCorrection = w.windCorrection;
    ex.legHeading[k] = w.heading;
    ex.legGroundSpeed[k] = w.groundSpeed;
    ex.legHeadingText[k] = toThreeDigits(plainNumber(ex.legHeading[k]));

    LegTime t;
    if (ex.legGroundSpeed[k] > 0) t = legTime(ex.legDistance[k], ex.legGroundSpeed[k]);
    ex.legTimeText[k] = legTimeText(t);

    if (i >= 2) ex.legProcedureTurn[k] = needsProcedureTurn(ex.legTrack[k - 1], ex.legTrack[k]) ? 1.0f : 0.0f;
    // The turn's minute is added on its own so that a leg of 60 minutes
    // (59:59.6 rounded) never asks for more than one carry of the hour.
    std::string end = addToTime(ex.scheduleTime[k - 1], t.minutes, t.seconds);
    if (ex.legProcedureTurn[k] == 1) end = addToTime(end, 1, 0);
    ex.scheduleTime[k] = end;
  }

  std::string landing =
      addToTime(ex.scheduleTime[static_cast<std::size_t>(legs)], 1 + wholeMinutes(ex.minutesReturn), 0);
  ex.landingTime = landing.substr(0, 6) + "00";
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
  if (auto problem = planProblem(sys.ex)) {
    sys.ex.plan() = {};  // a failed exercise leaves no plan of an earlier one behind
    refusePlan(sys, *problem);
  }
  msg::calculating(sys);
  computePlan(sys.ex);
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
