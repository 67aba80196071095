#pragma once
// The messages of the interpolation exercise.
#include "core/screen_kit.h"

namespace korvale::msg {

// "CALCULATING", while the passing times are computed.
void calculatingPassingTimes(System& sys);
// "PRINTING " + kind + ident, while the answer sheet is printed.
void printingAnswerSheet(System& sys);

}  // namespace korvale::msg
