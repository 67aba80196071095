// The time of one flight-plan computation as computeFlightPlan makes it
// (the check and the plan, without the "CALCULATING" window): an 8-leg
// exercise, every leg in the general wind case.
#include <benchmark/benchmark.h>

#include "navcalc/flight_plan.h"
#include "navcalc/wind_triangle.h"

namespace {

korvale::Exercise eightLegs() {
  korvale::Exercise ex;
  ex.navexIdent = "08";
  ex.tas = 95;
  ex.windDirection = 235;
  ex.windSpeed = 25;
  ex.mapScale = 250000;
  ex.nmPerMapUnit = 250000.0f / 1852000.0f;
  ex.takeOffTime = "09:30:00";
  ex.minutesToStart = 6;
  ex.minutesReturn = 8;
  ex.legCount = 8;
  const float tracks[] = {15, 120, 250, 300, 45, 170, 200, 330};
  const float lengths[] = {80, 95, 60, 110, 72, 88, 101, 66};
  for (std::size_t i = 1; i <= 8; ++i) {
    ex.legTrack[i] = tracks[i - 1];
    ex.legMapDistance[i] = lengths[i - 1];
  }
  return ex;
}

void BM_ComputePlan8Legs(benchmark::State& state) {
  korvale::Exercise ex = eightLegs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvale::checkAndComputePlan(ex));
    benchmark::DoNotOptimize(ex.landingTime.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputePlan8Legs);

// The plan alone, as the batch commands make it after their own check.
void BM_ComputePlanOnly8Legs(benchmark::State& state) {
  korvale::Exercise ex = eightLegs();
  for (auto _ : state) {
    korvale::computePlan(ex);
    benchmark::DoNotOptimize(ex.landingTime.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputePlanOnly8Legs);

void BM_PlanProblem8Legs(benchmark::State& state) {
  const korvale::Exercise ex = eightLegs();
  for (auto _ : state) benchmark::DoNotOptimize(korvale::planProblem(ex));
}
BENCHMARK(BM_PlanProblem8Legs);

void BM_WindTriangle(benchmark::State& state) {
  float track = 0;
  const float degToRad = korvale::degToRadConstant();
  for (auto _ : state) {
    track = track >= 359 ? 1 : track + 1;
    benchmark::DoNotOptimize(korvale::solveWindTriangle(track, 95, 235, 25, degToRad));
  }
}
BENCHMARK(BM_WindTriangle);

}  // namespace
