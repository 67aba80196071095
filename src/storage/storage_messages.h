#pragma once
// The messages of the save and the selection.
#include <string>

#include "core/screen_kit.h"

namespace korvale::msg {

// "DISK NOT READY." / "CHECK SELECTED DRIVE!" above the bottom rows (row 20).
void diskNotReady(System& sys);
// "NO " + kind + " FOUND ON DRIVE " + drive / "CONTINUE OR QUIT? [C/Q]"
void noneFoundOnDrive(System& sys, ExerciseKind kind, const std::string& drive);
// "SEARCHING FOR " + name, while the chosen file is read.
void searchingFor(System& sys, const std::string& name);

}  // namespace korvale::msg
