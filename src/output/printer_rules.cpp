/*
 * Builds rule lines of one width at one column, so that their ends line up. Some leave the line
 * open and others end it, so callers add endLine() only after the open ones.
 */
#include "output/printer_rules.h"

#include <string>

#include "platform/cp437.h"

namespace korvale {
namespace {

constexpr int kRuleColumn = 5;
constexpr int kRuleWidth = 71;

void repeatRule(LinePrinter& printer, const std::string& character) {
  std::string rule;
  for (int i = 0; i < kRuleWidth; ++i) rule += character;
  printer.printAt(kRuleColumn, rule);
}

}  // namespace

void printerDashRule(LinePrinter& printer) { repeatRule(printer, "-"); }

void printerStarRule(LinePrinter& printer) { repeatRule(printer, "*"); }

void printerHalfBlockRule(LinePrinter& printer) { repeatRule(printer, "▀"_cp); }

void printerFramedHalfBlockRule(LinePrinter& printer) {
  std::string rule = "▌"_cp;
  for (int i = 0; i < kRuleWidth - 2; ++i) rule += "▀"_cp;
  rule += "▐"_cp;
  printer.printAt(kRuleColumn, rule);
  printer.nextZone();
}

void printerColumnRule(LinePrinter& printer) {
  // Starting at column 5, the crossings fall on columns 12, 20, 29, 38, 45 and 57, so moving a
  // table column means redrawing this text.
  printer.printAt(kRuleColumn, "▌──────┼───────┼────────┼────────┼──────┼───────────╫─────────────────▐"_cp);
  printer.endLine();
}

}  // namespace korvale
