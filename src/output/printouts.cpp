// PRINT and FORM: the flight plan and the blank form on the printer.
#include "output/printouts.h"

#include <string>

#include "output/output_messages.h"
#include "output/printer_rules.h"
#include "platform/cp437.h"
#include "shell/numbers.h"
#include "shell/recovery.h"
#include "shell/screen_kit.h"

namespace korvale {
namespace {

constexpr char kFormFeed[] = "\f";
constexpr char kTurnText[] = "P R O C E D U R E   T U R N";

void starRow(LinePrinter& p, int from, int to) {
  p.printAt(from, std::string(static_cast<std::size_t>(to - from + 1), '*'));
  p.endLine();
}

void framedRow(LinePrinter& p, int left, int right, const std::string& title = {}) {
  p.printAt(left, "*");
  if (!title.empty()) p.printAt(35, title);
  p.printAt(right, "*");
  p.endLine();
}

std::string windText(const Exercise& ex) {
  return printedNumber(ex.windDirection) + "/" + printedNumber(ex.windSpeed) + " KTS";
}

// Runs a printout as one printer job: finished when every line went out,
// abandoned when the printer failed on the way.
template <typename Lines>
void printJob(LinePrinter& printer, Lines&& lines) {
  try {
    lines();
    printer.finishJob();
  } catch (...) {
    printer.abandonJob();
    throw;
  }
}

}  // namespace

void writeFlightPlanPrintout(LinePrinter& p, const Exercise& ex) {
  p.endLine();
  starRow(p, 1, 79);
  framedRow(p, 1, 79);
  framedRow(p, 1, 79, " NAVEX " + ex.navexIdent);
  framedRow(p, 1, 79);
  starRow(p, 1, 79);
  p.endLine();
  p.printAt(1, "WIND   " + windText(ex));
  p.printAt(47, "TAKE OFF");
  p.printAt(60, ex.takeOffTime);
  p.endLine();
  p.endLine();
  p.printAt(1, "TAS          " + printedNumber(ex.tas) + " KTS");
  p.printAt(47, "PASS START");
  p.printAt(60, ex.passStartTime);
  p.endLine();
  p.endLine();
  p.endLine();
  p.printAt(5, "LEG");
  p.printAt(14, "DIST");
  p.printAt(23, "TT");
  p.printAt(32, "TH");
  p.printAt(41, "GS");
  p.printAt(47, "LEG TIME");
  p.printAt(57, "TIME SCHEDULE");
  p.endLine();
  p.printAt(1, std::string(79, '-'));
  p.endLine();
  p.endLine();

  for (int i = 1; i <= ex.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    p.endLine();
    if (ex.legProcedureTurn[leg] == 1) {
      p.printAt(16, kTurnText);
      p.printAt(49, "01:00");
      p.endLine();
      p.endLine();
    }
    p.printAt(5, printedNumber(static_cast<float>(i)));
    p.printAt(14, formatPattern(ex.legDistance[leg], "##.#"));
    p.printAt(22, ex.legTrackText[leg]);
    p.printAt(31, ex.legHeadingText[leg]);
    p.printAt(39, formatPattern(ex.legGroundSpeed[leg], "###.#"));
    p.printAt(49, ex.legTimeText[leg]);
    p.printAt(60, ex.scheduleTime[leg]);
    p.endLine();
  }

  p.endLine();
  p.endLine();
  p.endLine();
  p.printAt(13, formatPattern(ex.totalDistance, "###.#"));
  p.printAt(20, "N.m. TOTAL DISTANCE");
  p.printAt(44, "EST LANDINGTIME");
  p.printAt(60, ex.landingTime);
  p.endLine();
  p.print(kFormFeed);
  p.endLine();
}

void writeBlankFormPrintout(LinePrinter& p, const Exercise& ex) {
  const std::string left = "▌"_cp, right = "▐"_cp, bar = "│"_cp, doubleBar = "║"_cp;
  const bool withTracks = !ex.navexIdent.empty() && ex.navexIdent[0] == '#';

  p.endLine();
  printerStarRule(p);
  framedRow(p, 5, 75);
  framedRow(p, 5, 75, " NAVEX " + ex.navexIdent);
  framedRow(p, 5, 75);
  printerStarRule(p);
  p.endLine();
  p.endLine();
  p.printAt(5, "WIND   " + windText(ex));
  p.printAt(48, "TAKE OFF");
  p.printAt(63, ex.takeOffTime);
  p.endLine();
  p.endLine();
  p.printAt(5, "TAS");
  p.printAt(18, printedNumber(ex.tas) + " KTS");
  p.printAt(48, "PASS START");
  p.printAt(63, ex.passStartTime);
  p.endLine();
  p.endLine();
  printerFramedHalfBlockRule(p);
  p.printAt(5, left);
  p.printAt(8, "LEG");
  p.printAt(14, "DIST");
  p.printAt(24, "TT");
  p.printAt(33, "TH");
  p.printAt(41, "GS");
  p.printAt(48, "LEG TIME");
  p.printAt(60, "TIME SCHEDULE");
  p.printAt(75, right);
  p.endLine();
  printerFramedHalfBlockRule(p);

  for (int i = 1; i <= ex.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    if (ex.legProcedureTurn[leg] == 1) {
      p.printAt(5, left);
      p.printAt(16, kTurnText);
      p.printAt(45, "│  01 : 00  ║ ░░░░░░░░░░░░░░░░▐"_cp);
      printerColumnRule(p);
    }
    p.printAt(5, left);
    p.printAt(8, printedNumber(static_cast<float>(i)));
    p.printAt(12, bar);
    p.printAt(14, formatPattern(ex.legDistance[leg], "##.#"));
    p.printAt(20, bar);
    if (withTracks) p.printAt(23, ex.legTrackText[leg]);
    p.printAt(29, bar);
    p.printAt(38, bar);
    p.printAt(45, bar);
    p.printAt(51, ":");
    p.printAt(57, doubleBar);
    p.printAt(64, ":");
    p.printAt(69, ":");
    p.printAt(75, right);
    if (i < ex.legs()) printerColumnRule(p);
  }

  printerHalfBlockRule(p);
  p.endLine();
  p.endLine();
  p.printAt(14, formatPattern(ex.totalDistance, "##.#"));
  p.printAt(20, "N.m. TOTAL DISTANCE");
  p.print(kFormFeed);
  p.endLine();
}

void printFlightPlan(System& sys) {
  withSharedRecovery(sys, [&] {
    if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
    msg::printing(sys, sys.run.exerciseKind, sys.ex.navexIdent);
    printJob(sys.printer, [&] { writeFlightPlanPrintout(sys.printer, sys.ex); });
  });
}

void printBlankForm(System& sys) {
  withSharedRecovery(sys, [&] {
    if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
    msg::printingInProgress(sys);
    printJob(sys.printer, [&] { writeBlankFormPrintout(sys.printer, sys.ex); });
  });
}

}  // namespace korvale
