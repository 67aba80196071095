#pragma once
// The messages of the flight-plan table.
#include "core/screen_kit.h"

namespace korvale::msg {

// kind + ident + " HAS " + legs + " LEGS" / "FP.PEN MARKS NOT MORE THAN " +
// the table's legs + " LEGS"; then the main menu takes over, the window
// left standing.
[[noreturn]] void tooManyLegsToMark(System& sys);

}  // namespace korvale::msg
