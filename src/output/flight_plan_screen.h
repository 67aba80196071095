#pragma once
// The flight-plan screen of the exercise in memory.
#include "shell/system.h"

namespace korvale {

void showFlightPlan(System& sys);

}  // namespace korvale
