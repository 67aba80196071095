#pragma once
// The procedures the menus run. Each subsystem implements its own; the menus
// know them only by these declarations.
#include "shell/system.h"

namespace korvale {

// entry/
void newExercise(System& sys);           // NEW defaults, general data screen, legs 1-8 cleared
void editGeneralData(System& sys);       // general data screen (NEW: edits at once; else asks first)
void editLegTable(System& sys);          // leg table (NEW: edits at once; else asks first)
void generateAutoExercise(System& sys);  // random exercise with the TAS the user chooses

// navcalc/
void computeFlightPlan(System& sys);
// Refuses an exercise without a computed plan (PRINT, FORM, FP.PEN): the
// missing-exercise window when there is none, the window of the refused
// computation when it could not be computed; then back to the menu head.
void requireComputedPlan(System& sys);

// output/
void showFlightPlan(System& sys);
void printFlightPlan(System& sys);
void printBlankForm(System& sys);

// grading/
void showPlanTable(System& sys);  // display mode; with currentFunction "F7" marking mode

// storage/
void askSaveExercise(System& sys);
[[noreturn]] void selectExercise(System& sys);   // ends at a menu head
[[noreturn]] void continueOrQuit(System& sys);

// ipex/ and the IPEX-mode menu
[[noreturn]] void enterIpexMode(System& sys);

}  // namespace korvale
