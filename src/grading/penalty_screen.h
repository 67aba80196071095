#pragma once
// The marking of the student's plan typed into the flight-plan table: the
// penalties, the report on the screen, the tone, and the student tables
// emptied for the next student.
#include "grading/penalty_report.h"
#include "core/system.h"

namespace korvale {

// The tone of a result above 5 points: 70 Hz for 12 clock ticks (about 0.66 s).
inline constexpr int kPenaltyToneFrequency = 70;
inline constexpr int kPenaltyToneTicks = 12;

// The background, then every text of the report in its foreground on the
// normal background; the normal colours are in force afterwards.
void drawPenaltyReport(System& sys, const PenaltyReport& report);

// Marks the student tables of the record against its computed plan and keeps
// the marks in the record, shows the report, sounds the tone above 5 points
// and clears the student tables by their leg-1 rule. Ends at the head of the
// main menu with the report left on the screen.
[[noreturn]] void computePenalties(System& sys);

}  // namespace korvale
