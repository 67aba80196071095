// PRINT and FORM: the flight plan and the blank form on the printer.
#include "output/printouts.h"

#include <string>

#include "output/output_messages.h"
#include "navcalc/flight_plan.h"
#include "core/numbers.h"
#include "core/plan_layout.h"
#include "core/recovery.h"
#include "core/screen_kit.h"

namespace korvale {
namespace {

constexpr char kFormFeed[] = "\f";

// Both ends count: 1 to 79 gives 79 stars. `to` must not lie more than one column before `from`,
// or the cast turns a negative length into a huge one.
void starRow(LinePrinter& p, int from, int to) {
  p.printAt(from, std::string(static_cast<std::size_t>(to - from + 1), '*'));
  p.endLine();
}

// Prints from left to right, so a title has to end before the right star's column. An empty title
// leaves the row with its two stars only.
void framedRow(LinePrinter& p, int left, int right, const std::string& title = {}) {
  p.printAt(left, "*");
  if (!title.empty()) p.printAt(kTitleColumn, title);
  p.printAt(right, "*");
  p.endLine();
}

// Runs a printout as one printer job: finished when every line went out,
// abandoned when the printer failed on the way.
template <typename Lines>
void printJob(LinePrinter& printer, Lines&& lines) {
  try {
    lines();
    // Inside the try, so that a failure while finishing abandons the job too.
    printer.finishJob();
  } catch (...) {
    printer.abandonJob();
    // Passed on so that the caller's recovery sees the fault and noteWherePrintoutWent() is
    // skipped.
    throw;
  }
}

}  // namespace

void writeFlightPlanPrintout(LinePrinter& p, const Exercise& ex) {
  p.endLine();
  starRow(p, 1, 79);
  framedRow(p, 1, 79);
  framedRow(p, 1, 79, titleText(ex));
  framedRow(p, 1, 79);
  starRow(p, 1, 79);
  p.endLine();
  p.printAt(1, "WIND   " + windText(ex));
  p.printAt(plainPlan::kTimeLabelColumn, "TAKE OFF");
  p.printAt(plainPlan::kTimeColumn, ex.takeOffTime);
  p.endLine();
  p.endLine();
  p.printAt(1, "TAS          " + printedNumber(ex.tas) + " KTS");
  p.printAt(plainPlan::kTimeLabelColumn, "PASS START");
  p.printAt(plainPlan::kTimeColumn, ex.passStartTime);
  p.endLine();
  p.endLine();
  p.endLine();
  printLine(p, plainPlan::headingLine());
  p.endLine();
  p.printAt(1, std::string(79, '-'));
  p.endLine();
  p.endLine();

  // Legs count from 1 and index the exercise's arrays directly. Each leg makes two endLine() calls
  // and a procedure turn two more: four legs with one turn make ten.
  for (int i = 1; i <= ex.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    p.endLine();
    // The turn line stands above the leg it belongs to.
    if (ex.legProcedureTurn[leg] == 1) {
      printLine(p, plainPlan::turnLine());
      p.endLine();
      p.endLine();
    }
    printLine(p, plainPlan::legLine(ex, i));
    p.endLine();
  }

  p.endLine();
  p.endLine();
  p.endLine();
  printLine(p, plainPlan::totalLine(ex));
  p.endLine();
  p.print(kFormFeed);
  p.endLine();
}

// Same order of parts as the flight plan, but set in the ruled table's columns. The rules differ
// in whether they end their line, so the endLine() calls here are uneven on purpose.
void writeBlankFormPrintout(LinePrinter& p, const Exercise& ex) {
  using namespace ruledTable;
  // The heading data of the form, within the width of its table.
  constexpr int kTimeLabelColumn = 48, kTimeColumn = 63, kTasValueColumn = 18;

  p.endLine();
  // This rule leaves its line open and no endLine() follows, so the start of the frame row depends
  // on how printAt() treats a column left of the head.
  printerStarRule(p);
  framedRow(p, kLeftColumn, kRightColumn);
  framedRow(p, kLeftColumn, kRightColumn, titleText(ex));
  framedRow(p, kLeftColumn, kRightColumn);
  printerStarRule(p);
  p.endLine();
  p.endLine();
  p.printAt(kLeftColumn, "WIND   " + windText(ex));
  p.printAt(kTimeLabelColumn, "TAKE OFF");
  p.printAt(kTimeColumn, ex.takeOffTime);
  p.endLine();
  p.endLine();
  p.printAt(kLeftColumn, "TAS");
  p.printAt(kTasValueColumn, printedNumber(ex.tas) + " KTS");
  p.printAt(kTimeLabelColumn, "PASS START");
  p.printAt(kTimeColumn, ex.passStartTime);
  p.endLine();
  p.endLine();
  // Ends its own line; an endLine() here would put a gap between the rule and the heading row.
  printerFramedHalfBlockRule(p);
  printLine(p, headingRow());
  p.endLine();
  printerFramedHalfBlockRule(p);

  for (int i = 1; i <= ex.legs(); ++i) {
    if (ex.legProcedureTurn[static_cast<std::size_t>(i)] == 1) {
      printLine(p, turnRow());
      printerColumnRule(p);
    }
    printLine(p, legRow(ex, i, ScheduleBox::Open));
    // Rules stand only between rows, as the half-block rule closes the table after the last leg.
    // Three legs with one turn get three column rules: one under the turn, two between legs.
    if (i < ex.legs()) printerColumnRule(p);
  }

  printerHalfBlockRule(p);
  p.endLine();
  p.endLine();
  p.printAt(kDistanceColumn, formatPattern(ex.totalDistance, "##.#"));
  p.printAt(kTotalTextColumn, kTotalDistanceText);
  p.print(kFormFeed);
  p.endLine();
}

// The plan check comes first because the message, the title and the lines all read the exercise.
// The title is set before the job's lines go out, and the note on where the printout went follows
// only a finished job.
void printFlightPlan(System& sys) {
  withSharedRecovery(sys, [&] {
    requireComputedPlan(sys);
    msg::printing(sys, sys.run.exerciseKind, sys.ex.navexIdent);
    sys.printer.setJobTitle(printoutTitle(sys.run.exerciseKind, sys.ex.navexIdent, "plan"));
    printJob(sys.printer, [&] { writeFlightPlanPrintout(sys.printer, sys.ex); });
    noteWherePrintoutWent(sys);
  });
}

// Runs the same steps as printFlightPlan() and needs a computed plan too, since the form prints
// the leg rows and the total distance from it.
void printBlankForm(System& sys) {
  withSharedRecovery(sys, [&] {
    requireComputedPlan(sys);
    msg::printingInProgress(sys);
    sys.printer.setJobTitle(printoutTitle(sys.run.exerciseKind, sys.ex.navexIdent, "form"));
    printJob(sys.printer, [&] { writeBlankFormPrintout(sys.printer, sys.ex); });
    noteWherePrintoutWent(sys);
  });
}

}  // namespace korvale
