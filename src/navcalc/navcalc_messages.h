#pragma once
// The messages of the flight-plan computation.
#include <string>

#include "core/screen_kit.h"

namespace korvale::msg {

void calculating(System& sys);
// kPlanRefusedLine / the reason the exercise cannot be computed.
void planRefused(System& sys, const std::string& reason);

}  // namespace korvale::msg
