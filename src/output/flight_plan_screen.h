#pragma once
// The flight-plan screen of the exercise in memory.
#include "core/system.h"

namespace korvale {

void showFlightPlan(System& sys);

}  // namespace korvale
