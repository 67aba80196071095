#pragma once
// The flight-plan table: the student's form of the exercise in memory, shown
// after AUTO (display mode) and used to type a student's plan for marking.
#include "core/system.h"

namespace korvale {

// The most legs the table has room for (rows 8 to 22, bottom rule on 23).
inline constexpr int kPlanTableLegs = 8;

// The legs the table shows, and so the legs typed and marked.
int planTableLegs(const Exercise& ex);
// Whether every leg has its row, so that a marking covers the whole exercise
// (files written elsewhere may hold up to 11 legs).
bool markableWhole(const Exercise& ex);

// The screen row of a leg (8, 10, ...); the rule below it stands on the next row.
constexpr int planTableLegRow(int leg) { return 6 + 2 * leg; }

// Draws the table (the background, the title row, the headings and one row
// per leg). Exercises whose ident begins with "#" show their true tracks.
void drawPlanTable(System& sys);

// The table of the exercise in memory under the shared recovery; for FP.PEN
// then marking mode. Without an exercise, the missing-exercise message.
void showPlanTable(System& sys);

// Marking mode: the instructor types the student's plan into the table,
// then the penalties are computed. Never returns to its caller.
[[noreturn]] void editStudentPlan(System& sys);

}  // namespace korvale
