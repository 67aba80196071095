/*
 * Turns an exercise into flight-plan lines and puts such lines on the screen or the printer. The
 * builders in plainPlan and ruledTable touch no device: they return a PlanLine, the texts with
 * their columns, and printLine or printTabbedLine places it. The ruled lines take a similar path,
 * built once as plain text and then printed by one function per device. Those functions also
 * settle where the cursor or print head is left, which differs from rule to rule.
 */
#include "core/plan_layout.h"

#include <algorithm>
#include <iterator>

#include "platform/cp437.h"
#include "core/numbers.h"

namespace korvale {

// Columns between the texts are skipped, not blanked, so whatever the screen already shows there
// stays.
void printLine(TextScreen& screen, const PlanLine& line) {
  for (const ColumnText& t : line) {
    screen.locate(screen.row(), t.column);
    screen.print(t.text);
  }
}

void printTabbedLine(TextScreen& screen, const PlanLine& line) {
  for (const ColumnText& t : line) {
    // The gap is counted from the cursor: leg number " 1 " at column 5 leaves it at 8, so a
    // distance at 14 is preceded by six blanks, columns 8 to 13.
    if (screen.column() < t.column) {
      screen.print(std::string(static_cast<std::size_t>(t.column - screen.column()), ' '));
    } else {
      screen.locate(screen.row(), t.column);  // a text that overflowed its field: the next one overwrites
    }
    screen.print(t.text);
  }
}

void printLine(LinePrinter& printer, const PlanLine& line) {
  for (const ColumnText& t : line) printer.printAt(t.column, t.text);
}

std::string titleText(const Exercise& ex) { return " NAVEX " + ex.navexIdent; }

std::string windText(const Exercise& ex) {
  // printedNumber brings a sign place and a closing blank, so 270 and 20 give " 270 " and " 20 ",
  // hence the two blanks before KTS.
  return printedNumber(ex.windDirection) + "/" + printedNumber(ex.windSpeed) + " KTS";
}

bool givesTrueTracks(const Exercise& ex) { return !ex.navexIdent.empty() && ex.navexIdent[0] == '#'; }

namespace {

std::string legNumberText(int leg) { return printedNumber(static_cast<float>(leg)); }

// The count equals columns only when the character is a single CP437 byte; a count of zero or less
// gives an empty text.
std::string repeated(const std::string& character, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += character;
  return text;
}

}  // namespace

// ---- The plain plan ----
namespace plainPlan {
namespace {

constexpr int kLegNumberColumn = 5;  // the digit stands one column right, after the sign place
constexpr int kDistanceColumn = 14;
constexpr int kTrackColumn = 22;
constexpr int kHeadingColumn = 31;
constexpr int kGroundSpeedColumn = 39;
constexpr int kLegTimeColumn = 49;  // the procedure turn's minute too
// One column left of the leg distances: "###.#" from 13 and "##.#" from 14 both put the point in
// column 16.
constexpr int kTotalDistanceColumn = 13;
constexpr int kLandingLabelColumn = 44;

}  // namespace

// The titles carry their own column numbers, so moving a field's constant does not move its title.
PlanLine headingLine() {
  return {{5, "LEG"}, {14, "DIST"}, {23, "TT"}, {32, "TH"}, {41, "GS"}, {47, "LEG TIME"}, {57, "TIME SCHEDULE"}};
}

PlanLine turnLine() { return {{kTurnTextColumn, kTurnText}, {kLegTimeColumn, "01:00"}}; }

// The leg number is also the index into the per-leg fields, so it must be valid for each of them.
// A distance too wide for its pattern grows: 123.4 becomes "%123.4", columns 14 to 19, still short
// of the track at 22.
PlanLine legLine(const Exercise& ex, int leg) {
  const auto k = static_cast<std::size_t>(leg);
  return {{kLegNumberColumn, legNumberText(leg)},
          {kDistanceColumn, formatPattern(ex.legDistance[k], "##.#")},
          {kTrackColumn, ex.legTrackText[k]},
          {kHeadingColumn, ex.legHeadingText[k]},
          {kGroundSpeedColumn, formatPattern(ex.legGroundSpeed[k], "###.#")},
          {kLegTimeColumn, ex.legTimeText[k]},
          {kTimeColumn, ex.scheduleTime[k]}};
}

PlanLine totalLine(const Exercise& ex) {
  return {{kTotalDistanceColumn, formatPattern(ex.totalDistance, "###.#")},
          {kTotalTextColumn, kTotalDistanceText},
          {kLandingLabelColumn, "EST LANDINGTIME"},
          {kTimeColumn, ex.landingTime}};
}

}  // namespace plainPlan

// ---- The ruled table ----
namespace ruledTable {
namespace {

bool isSeparator(int column) {
  return std::find(std::begin(kSeparatorColumns), std::end(kSeparatorColumns), column) !=
         std::end(kSeparatorColumns);
}

bool isScheduleColon(int column) {
  return std::find(std::begin(kScheduleColonColumns), std::end(kScheduleColonColumns), column) !=
         std::end(kScheduleColonColumns);
}

// The time-schedule box from its "║" to the closing "▐", the colons between
// hours, minutes and seconds, the rest filled.
std::string scheduleBoxText(const std::string& fill) {
  std::string box = "║"_cp;
  // Covers columns 58 to 74, one fill character each, with colons at 64 and 69; the two edges make
  // it 19 characters.
  for (int c = kScheduleColumn + 1; c < kRightColumn; ++c) box += isScheduleColon(c) ? ":" : fill;
  return box + "▐"_cp;
}

}  // namespace

PlanLine headingRow() {
  return {{kLeftColumn, "▌"_cp}, {8, "LEG"}, {14, "DIST"}, {24, "TT"}, {33, "TH"}, {41, "GS"},
          {48, "LEG TIME"}, {60, "TIME SCHEDULE"}, {kRightColumn, "▐"_cp}};
}

PlanLine legRow(const Exercise& ex, int leg, ScheduleBox schedule) {
  const auto k = static_cast<std::size_t>(leg);
  const std::string bar = "│"_cp;
  PlanLine row{{kLeftColumn, "▌"_cp},
               {kLegNumberColumn, legNumberText(leg)},
               {kSeparatorColumns[0], bar},
               {kDistanceColumn, formatPattern(ex.legDistance[k], "##.#")},
               {kSeparatorColumns[1], bar}};
  // Added here, between the separators at 20 and 29, because a line's texts must run left to
  // right.
  if (givesTrueTracks(ex)) row.push_back({kTrackColumn, ex.legTrackText[k]});
  for (int column : {kSeparatorColumns[2], kSeparatorColumns[3], kSeparatorColumns[4]})
    row.push_back({column, bar});
  row.push_back({kLegTimeColonColumn, ":"});
  // This one text also brings the schedule colons and the right edge, so it must come last.
  row.push_back({kScheduleColumn, scheduleBoxText(schedule == ScheduleBox::Shaded ? "▓"_cp : " ")});
  return row;
}

// The shading starts at column 59 and runs 75 - 57 - 2 = 16 characters, up to 74; column 58 is not
// written.
PlanLine turnRow() {
  return {{kLeftColumn, "▌"_cp},
          {kTurnTextColumn, kTurnText},
          {kLegTimeSeparator, "│"_cp},
          {kMinutesColumn, "01"},
          {kLegTimeColonColumn, ":"},
          {kSecondsColumn, "00"},
          {kScheduleColumn, "║"_cp},
          {kScheduleColumn + 2, repeated("░"_cp, kRightColumn - kScheduleColumn - 2)},
          {kRightColumn, "▐"_cp}};
}

std::string halfBlockRuleText() { return repeated("▀"_cp, kWidth); }

std::string framedHalfBlockRuleText() { return "▌"_cp + repeated("▀"_cp, kWidth - 2) + "▐"_cp; }

std::string columnRuleText() {
  std::string rule = "▌"_cp;
  // Columns 6 to 74 give 69 characters, 71 with the edges.
  for (int c = kLeftColumn + 1; c < kRightColumn; ++c)
    rule += isSeparator(c) ? "┼"_cp : c == kScheduleColumn ? "╫"_cp : "─"_cp;
  return rule + "▐"_cp;
}

}  // namespace ruledTable

// ---- Ruled lines on the screen ----
namespace {

// Leaves the cursor right after the rule; each caller chooses how to move on.
void printRuleOnScreen(System& sys, const std::string& rule) {
  auto& s = sys.io.screen;
  s.locate(s.row(), ruledTable::kLeftColumn);
  s.print(rule);
}

}  // namespace

void printHalfBlockRule(System& sys) {
  printRuleOnScreen(sys, ruledTable::halfBlockRuleText());
  sys.io.screen.newLine();
}

void printFramedHalfBlockRule(System& sys) {
  printRuleOnScreen(sys, ruledTable::framedHalfBlockRuleText());
  sys.io.screen.nextZone();
}

void printColumnRule(System& sys) {
  printRuleOnScreen(sys, ruledTable::columnRuleText());
  sys.io.screen.newLine();
}

// ---- Ruled lines on the printer ----

void printerDashRule(LinePrinter& printer) {
  printer.printAt(ruledTable::kLeftColumn, repeated("-", ruledTable::kWidth));
}

void printerStarRule(LinePrinter& printer) {
  printer.printAt(ruledTable::kLeftColumn, repeated("*", ruledTable::kWidth));
}

void printerHalfBlockRule(LinePrinter& printer) {
  printer.printAt(ruledTable::kLeftColumn, ruledTable::halfBlockRuleText());
}

void printerFramedHalfBlockRule(LinePrinter& printer) {
  printer.printAt(ruledTable::kLeftColumn, ruledTable::framedHalfBlockRuleText());
  printer.nextZone();
}

void printerColumnRule(LinePrinter& printer) {
  printer.printAt(ruledTable::kLeftColumn, ruledTable::columnRuleText());
  printer.endLine();
}

}  // namespace korvale
