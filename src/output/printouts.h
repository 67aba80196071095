#pragma once
// The lines of the flight-plan printout and of the blank form, written to a
// line printer from a computed exercise alone: PRINT and FORM in the menu and
// the batch commands share them.
#include "platform/line_printer.h"
#include "core/exercise.h"
#include "core/system.h"

namespace korvale {

// The whole flight-plan page, ended by the form-feed line. Faults of the
// printer escape as they are thrown; the job is neither finished nor
// abandoned here.
void writeFlightPlanPrintout(LinePrinter& printer, const Exercise& ex);

// The blank flight-plan form: only leg numbers and distances filled in, and
// the true tracks when the ident begins with "#". Ends with the form feed
// after the total line.
void writeBlankFormPrintout(LinePrinter& printer, const Exercise& ex);

// PRINT and FORM: the printout of the exercise in memory under the shared
// recovery, after its message; without an exercise, the missing-exercise
// message.
void printFlightPlan(System& sys);
void printBlankForm(System& sys);

}  // namespace korvale
