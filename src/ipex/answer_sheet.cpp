/*
 * Prints an exercise from top to bottom: the frame, the start, one ruled row per entry, then the
 * finish and the penalty lines. The page position lives in the caller's currentRow, which the
 * entry loop advances and endPrinterPage sets back; the heading and closing lines do not count
 * themselves into it.
 */
#include "ipex/answer_sheet.h"

#include <cstdint>

#include "core/plan_layout.h"
#include "core/numbers.h"

namespace korvale {
namespace {

constexpr int kTextColumn = 5;
constexpr int kTimeColumn = 50;
constexpr int kFirstEntryRow = 15;

void entryLine(LinePrinter& p, const std::string& text, float time) {
  p.printAt(kTextColumn, text);
  p.printAt(kTimeColumn, formatPattern(time, "##.##"));
}

void framedRow(LinePrinter& p, const std::string& title = {}) {
  p.printAt(5, "*");
  if (!title.empty()) p.printAt(25, title);
  p.printAt(75, "*");
  p.endLine();
}

}  // namespace

void endPrinterPage(LinePrinter& p, const Settings& settings, float& currentRow) {
  if (settings.pageFeedMode == "T") {
    // With a pageLength of 66 and currentRow at 62 this feeds 9 lines.
    std::int64_t lines = roundHalfEven(static_cast<double>(settings.pageLength) - static_cast<double>(currentRow) + 5);
    for (std::int64_t i = 0; i < lines; ++i) p.endLine();
    currentRow = 5;
  } else if (settings.pageFeedMode == "A") {
    p.print("\f");
    p.endLine();
    p.endLine();
    p.endLine();
    currentRow = 3;
  } else {
    p.endLine();
    p.endLine();
    currentRow = 3;
  }
}

void writeInterpolationPrintout(LinePrinter& p, const InterpolationList& list, const Settings& settings,
                                float& currentRow) {
  // A carriage return, then the line end.
  p.print("\r");
  p.endLine();

  p.endLine();
  p.endLine();
  printerStarRule(p);
  framedRow(p);
  framedRow(p, "INTERPOLATION EXERCISE " + list.navexIdent);
  framedRow(p);
  printerStarRule(p);
  p.endLine();
  p.endLine();
  p.endLine();
  p.endLine();
  // An empty list prints a default start and goes straight to the finish.
  const TimedLine start = list.lines.empty() ? TimedLine{} : list.lines.front();
  entryLine(p, "** START **", start.time);
  p.endLine();
  p.endLine();

  currentRow = kFirstEntryRow;
  int turningPoint = 0;
  // The entries after the start; the loop ends at the "FP" pair.
  auto entry = list.lines.empty() ? list.lines.end() : list.lines.begin() + 1;
  for (;; ++entry) {
    // Tested before the end of the list, so the finish block also gets a new page when little room
    // is left. With a pageLength of 66, an entry at row 61 still prints, and the next test, at 63,
    // ends the page.
    if (currentRow > settings.pageLength - 5) endPrinterPage(p, settings, currentRow);
    if (entry == list.lines.end()) break;
    if (entry->text == "TP") {
      ++turningPoint;
      entryLine(p, "** TP " + printedNumber(static_cast<float>(turningPoint)) + " **", entry->time);
    } else {
      entryLine(p, entry->text, entry->time);
    }
    printerDashRule(p);
    // One row for the entry and one for its dash rule.
    currentRow += 2;
  }

  entryLine(p, "** FINISH **", list.finishTime);
  p.endLine();
  p.endLine();
  p.endLine();
  printerDashRule(p);
  p.printAt(kTextColumn, "TOTAL PENALTIES");
  printerDashRule(p);
  p.printAt(kTextColumn, "AVERAGE PENALTIES");
  printerDashRule(p);
  p.printAt(kTextColumn, "(" + printedNumber(static_cast<float>(list.fixCount)) + " FIX)");
  p.endLine();
  p.print("\f");
  p.endLine();
}

}  // namespace korvale
