#pragma once
// Printer rule lines of 71 characters, from column 5 to column 75, for the
// blank form and the interpolation answer sheet.
#include "platform/line_printer.h"

namespace korvale {

// "-" in columns 5 to 75; the head stays after column 75, the line open.
void printerDashRule(LinePrinter& printer);
// "*" in columns 5 to 75; the line stays open.
void printerStarRule(LinePrinter& printer);
// "▀" in columns 5 to 75; the line stays open.
void printerHalfBlockRule(LinePrinter& printer);
// "▌", 69 times "▀", "▐"; the line ends by the move to the next print zone,
// which lies beyond the 80 columns.
void printerFramedHalfBlockRule(LinePrinter& printer);
// The rule between the rows of the form, crossings under the box separators;
// the line ends.
void printerColumnRule(LinePrinter& printer);

}  // namespace korvale
