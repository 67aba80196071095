#pragma once
// The exercise in memory on the way out of the program: what a hang-up, a
// termination or a fault that ends the program would lose is written to the
// folder RECOVERY of the working directory, in the exercise-file format, as
// RECOVERY\NAVEX07-20250101-101500.DTA.
#include <string>
#include <vector>

#include "core/system.h"

namespace korvale {

inline constexpr const char* kRecoveryFolder = "RECOVERY";

// Whether the exercise in memory holds what no file holds: it was typed,
// generated or changed since it was last saved or loaded (the file it would
// write differs from the one saved or loaded last).
bool exerciseUnsaved(const System& sys);
// Notes that a file now holds the exercise in memory (after a save or a load).
void markExerciseStored(System& sys);

// Writes the exercise in memory to RECOVERY\NAVEXnn-STAMP.DTA (`stamp`:
// YYYYMMDD-HHMMSS), the folder made when needed, the file atomically, and
// returns its name. Faults as a save.
std::string saveRecoveryFile(System& sys, const std::string& stamp);

// The names of the recovered exercises in the working directory
// ("RECOVERY\NAVEX07-20250101-101500.DTA"), oldest stamp first.
std::vector<std::string> recoveryFiles(Files& files);

}  // namespace korvale
