#pragma once
// The answer sheet of an interpolation exercise on the line printer: the
// framed title, the start, every fix and turning point with its time and a
// dash rule under it, the finish, the two penalty lines, the number of fixes
// and the form feed. Pages end by pageFeedMode when pageLength is reached.
#include <string>

#include "ipex/interpolation.h"
#include "platform/line_printer.h"
#include "core/settings.h"

namespace korvale {

// Ends the printed page by `settings.pageFeedMode`: "T" feeds the rest of
// the page and the top of the next line by line (pageLength - currentRow + 5
// empty lines, currentRow becomes 5); "A" sends a form feed and two empty
// lines (currentRow 3); anything else two empty lines (currentRow 3).
void endPrinterPage(LinePrinter& printer, const Settings& settings, float& currentRow);

// The whole sheet of `list`. `currentRow` counts the lines of the current
// page: 15 after the heading, 2 more per entry; before an entry that finds it
// above pageLength - 5 the page is ended. Faults of the printer escape as
// they are thrown; the job is neither finished nor abandoned here.
void writeInterpolationPrintout(LinePrinter& printer, const InterpolationList& list, const Settings& settings,
                                float& currentRow);

}  // namespace korvale
