#pragma once
// The entry into the interpolation-exercise mode.
#include "shell/system.h"

namespace korvale {

// Not built yet: goes back to the main menu as a NAVEX exercise.
[[noreturn]] void enterIpexMode(System& sys);

}  // namespace korvale
