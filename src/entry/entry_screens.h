#pragma once
// The entry screens of NEW and CHANGE.
#include "core/system.h"

namespace korvale {

// NEW: the defaults of a new exercise, legs 1-8 cleared, then the general
// data screen.
void newExercise(System& sys);
// The general data screen; NEW edits at once, the others ask
// "ALL DATA CORRECT ? [Y/N]" first.
void editGeneralData(System& sys);
// The leg table; NEW edits at once, the others ask first.
void editLegTable(System& sys);

}  // namespace korvale
