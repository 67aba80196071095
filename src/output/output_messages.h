#pragma once
// The messages of the printouts.
#include <string>

#include "core/screen_kit.h"

namespace korvale::msg {

void printingInProgress(System& sys);
// "PRINTING " + kind + ident
void printing(System& sys, ExerciseKind kind, const std::string& ident);

}  // namespace korvale::msg
