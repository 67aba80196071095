#pragma once
// The layout of the flight plan, shared by the screen and the printer.
//
// Two layouts: the plain plan of the flight-plan screen and its printout,
// and the ruled table of the blank form and of the flight-plan table screen
// (where the student's plan is typed in for marking). A line is a list of
// texts at their columns, left to right; the screen and the printer put out
// the same list, so a column moved here moves on every page that shows it.
// The ruled lines of 71 characters (columns 5 to 75) live here too, for
// the screen and the printer alike.
#include <string>
#include <vector>

#include "platform/line_printer.h"
#include "platform/text_screen.h"
#include "core/exercise.h"
#include "core/system.h"

namespace korvale {

// A text (CP437) that starts at a column.
struct ColumnText {
  int column;
  std::string text;
};
// One line of a plan, its texts from left to right.
using PlanLine = std::vector<ColumnText>;

// Each text at its column of the cursor's row; the cursor stays after the last.
void printLine(TextScreen& screen, const PlanLine& line);
// Each text at its column of the cursor's row as printing with tab positions
// gives: the columns from the cursor up to a text are printed as blanks, so
// nothing of the screen underneath shows between the fields. The cursor
// stays after the last text.
void printTabbedLine(TextScreen& screen, const PlanLine& line);
// Each text at its column of the printer line; the line stays open.
void printLine(LinePrinter& printer, const PlanLine& line);

// ---- Both layouts ----

inline constexpr int kTitleColumn = 35;      // " NAVEX " + ident in the title boxes
inline constexpr int kTotalTextColumn = 20;  // "N.m. TOTAL DISTANCE"
inline constexpr char kTotalDistanceText[] = "N.m. TOTAL DISTANCE";
inline constexpr char kTurnText[] = "P R O C E D U R E   T U R N";
inline constexpr int kTurnTextColumn = 16;

// " NAVEX " + navexIdent, the same for both exercise kinds.
std::string titleText(const Exercise& ex);
// The wind as plain numbers: " 270 / 20  KTS".
std::string windText(const Exercise& ex);
// Exercises whose ident begins with "#" give the student the true tracks.
bool givesTrueTracks(const Exercise& ex);

// ---- The plain plan: the flight-plan screen and printout ----
namespace plainPlan {

inline constexpr int kTimeLabelColumn = 47;  // "TAKE OFF", "PASS START"
inline constexpr int kTimeColumn = 60;       // their times, the schedule, the landing time

// "LEG", "DIST", "TT", "TH", "GS", "LEG TIME", "TIME SCHEDULE".
PlanLine headingLine();
// The procedure turn before a leg, with its fixed minute as the leg time.
PlanLine turnLine();
// Leg number, distance, true track, true heading, ground speed, leg time and
// the time at the end of the leg.
PlanLine legLine(const Exercise& ex, int leg);
// Total distance and the estimated landing time.
PlanLine totalLine(const Exercise& ex);

}  // namespace plainPlan

// ---- The ruled table: the blank form and the flight-plan table screen ----
//
//    5      12      20       29       38     45    51    57     64   69    75
//    ▌   1  │ 12.5  │  045   │        │      │     :     ║      :    :     ▐
//       8     14       23       32      40      48   53
//
// Boxes: leg number, distance, true track, true heading, ground speed, leg
// time (minutes ":" seconds), time schedule (hours ":" minutes ":" seconds).
namespace ruledTable {

inline constexpr int kLeftColumn = 5;    // "▌", where every ruled line starts
inline constexpr int kRightColumn = 75;  // "▐", where every ruled line ends
inline constexpr int kWidth = kRightColumn - kLeftColumn + 1;
// "│" between the boxes up to the leg time, crossed by "┼" in the column rule.
inline constexpr int kSeparatorColumns[] = {12, 20, 29, 38, 45};
// "║" before the time schedule, crossed by "╫".
inline constexpr int kScheduleColumn = 57;
// The leg-time box: the number cells (true track, true heading, ground speed)
// stand left of it, the minutes and seconds text cells inside it.
inline constexpr int kLegTimeSeparator = kSeparatorColumns[4];
inline constexpr int kLegTimeColonColumn = 51;
inline constexpr int kScheduleColonColumns[] = {64, 69};

inline constexpr int kLegNumberColumn = 8;
inline constexpr int kDistanceColumn = 14;
// The cells of a leg row that hold the student's plan (and the true track
// that "#" exercises give).
inline constexpr int kTrackColumn = 23;        // "###.#"
inline constexpr int kHeadingColumn = 32;      // "###.#"
inline constexpr int kGroundSpeedColumn = 40;  // "###.#"
inline constexpr int kMinutesColumn = 48;      // two characters
inline constexpr int kSecondsColumn = 53;      // two characters

// How the time-schedule box of a leg row looks: open for the student's pen
// (the form), shaded where nothing is typed (the screen).
enum class ScheduleBox { Open, Shaded };

// "▌", "LEG", "DIST", "TT", "TH", "GS", "LEG TIME", "TIME SCHEDULE", "▐".
PlanLine headingRow();
// One leg: its number and distance, the true track when the exercise gives
// it, the box separators and the colons.
PlanLine legRow(const Exercise& ex, int leg, ScheduleBox schedule);
// A procedure turn: its fixed minute in the leg-time box, the time-schedule
// box shaded.
PlanLine turnRow();

// The ruled lines as text: 71 "▀"; "▌", 69 "▀", "▐"; and the rule between
// rows, "▌──────┼───────┼────────┼────────┼──────┼───────────╫─────────────────▐".
std::string halfBlockRuleText();
std::string framedHalfBlockRuleText();
std::string columnRuleText();

}  // namespace ruledTable

// ---- Ruled lines on the screen, from column 5 of the cursor's row ----

// 71 "▀"; the cursor goes to the start of the next row.
void printHalfBlockRule(System& sys);
// "▌", 69 "▀", "▐"; the cursor goes to the next print zone, which after
// column 75 is the start of the next row.
void printFramedHalfBlockRule(System& sys);
// The rule between the rows of the table; the cursor goes to the next row.
void printColumnRule(System& sys);

// ---- Ruled lines on the printer, columns 5 to 75 ----

// "-"; the head stays after column 75, the line open.
void printerDashRule(LinePrinter& printer);
// "*"; the line stays open.
void printerStarRule(LinePrinter& printer);
// "▀"; the line stays open.
void printerHalfBlockRule(LinePrinter& printer);
// "▌", 69 "▀", "▐"; the line ends by the move to the next print zone, which
// lies beyond the 80 columns.
void printerFramedHalfBlockRule(LinePrinter& printer);
// The rule between the rows of the form; the line ends.
void printerColumnRule(LinePrinter& printer);

}  // namespace korvale
