#include "output/printouts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "frontends/headless/headless.h"
#include "host/printer_sinks.h"
#include "core/plan_layout.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::expectGolden;

// Compared with the whole of row 25, so the trailing blanks count: ten labels of 8 characters make
// 80.
constexpr const char* kSoftKeyLine =
    "1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ";
constexpr const char* kPrinterWindow = "PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN";

// The worked example of the flight-plan computation, results filled in from
// its table: TAS 100, wind 270/20, scale 1:500000, take-off 10:00:00, 5 and
// 4 minutes, legs 360/50, 90/74, 200/40; a procedure turn before leg 3.
Exercise workedExample(const std::string& ident) {
  // This is the shared helper in namespace test, not a recursive call; the lines below overwrite
  // its result fields.
  Exercise ex = test::workedExample(ident);
  ex.turningPoints = 2;
  const float dist[] = {13.5f, 20.0f, 10.8f};
  const float heading[] = {348, 90, 211}, gs[] = {98.0f, 120, 91.4f};
  const char* headingText[] = {"348", "090", "211"};
  const char* legTimes[] = {"08:16", "10:00", "07:05"};
  const char* schedule[] = {"10:05:00", "10:13:16", "10:23:16", "10:31:21"};
  ex.scheduleTime[0] = schedule[0];
  // Legs count from 1 and the local arrays from 0, hence i - 1. The schedule is the exception:
  // entry 0 is the start of leg 1 and entry i the end of leg i.
  for (std::size_t i = 1; i <= 3; ++i) {
    ex.legDistance[i] = dist[i - 1];
    ex.legHeading[i] = heading[i - 1];
    ex.legHeadingText[i] = headingText[i - 1];
    ex.legGroundSpeed[i] = gs[i - 1];
    ex.legTimeText[i] = legTimes[i - 1];
    ex.scheduleTime[i] = schedule[i];
  }
  // The turn's minute is already in the schedule: 10:23:16 plus 01:00 plus 07:05 gives 10:31:21.
  ex.legProcedureTurn[3] = 1;
  ex.passStartTime = "10:05:00";
  ex.totalDistance = 44.3f;
  ex.landingTime = "10:36:00";
  return ex;
}

// The same plan shape with `legs` legs and turns before the legs named.
Exercise planWithLegs(int legs, std::vector<int> turnsBefore = {}) {
  // Totals and landing time stay those of the worked example, whatever the number of legs.
  Exercise ex = workedExample("07");
  ex.legCount = static_cast<float>(legs);
  // The worked example brings a turn before leg 3, which would add lines to plans that ask for
  // none.
  for (auto& t : ex.legProcedureTurn) t = 0;
  for (int i = 1; i <= legs; ++i) {
    auto leg = static_cast<std::size_t>(i);
    ex.legTrackText[leg] = "045";
    ex.legHeadingText[leg] = "050";
    ex.legDistance[leg] = 12.5f;
    ex.legGroundSpeed[leg] = 101.5f;
    ex.legTimeText[leg] = "07:23";
    ex.scheduleTime[leg] = "10:12:23";
  }
  // The numbers index the array directly, without a range check, so callers must name existing
  // legs.
  for (int t : turnsBefore) ex.legProcedureTurn[static_cast<std::size_t>(t)] = 1;
  return ex;
}

using Writer = void (*)(LinePrinter&, const Exercise&);

std::string printedBytes(Writer write, const Exercise& ex) {
  RecordingPrinter sink;
  LinePrinter printer(sink);
  write(printer, ex);
  return sink.bytes;
}

// The lines are UTF-8, where a box character takes three bytes; offsets into them are not columns.
// Tests of columns use the raw bytes instead.
std::vector<std::string> printedLines(Writer write, const Exercise& ex) {
  return test::linesOf(printerBytesToText(printedBytes(write, ex)));
}

TEST(PrintoutGolden, WorkedExample) {
  expectGolden("print_plan_07.txt", printerBytesToText(printedBytes(writeFlightPlanPrintout, workedExample("07"))));
  expectGolden("print_form_07.txt", printerBytesToText(printedBytes(writeBlankFormPrintout, workedExample("07"))));
  // Only the identifier differs from the form above, so the two golden files should differ only
  // where it shows.
  expectGolden("print_form_hash.txt", printerBytesToText(printedBytes(writeBlankFormPrintout, workedExample("##"))));
}

TEST(PrintoutBytes, Cp437LinesEndedByCrLf) {
  std::string plan = printedBytes(writeFlightPlanPrintout, workedExample("07"));
  EXPECT_EQ(plan.substr(0, 4), "\r\n**");
  EXPECT_EQ(plan.substr(plan.size() - 3), "\f\r\n");
  EXPECT_EQ(plan.find('\n', 0), plan.find("\r\n", 0) + 1);
  for (std::size_t at = plan.find('\n'); at != std::string::npos; at = plan.find('\n', at + 1))
    ASSERT_EQ(plan[at - 1], '\r') << "a bare LF at byte " << at;

  std::string form = printedBytes(writeBlankFormPrintout, workedExample("07"));
  // the heading row of the table: ▌ at column 5, ▐ at column 75, as CP437 bytes
  std::size_t heading = form.find("LEG ");
  // One byte is one column in CP437, so column 5 is offset 4 and column 75 is offset 74 from the
  // line's start.
  std::size_t lineStart = form.rfind('\n', heading) + 1;
  EXPECT_EQ(static_cast<unsigned char>(form[lineStart + 4]), 221);
  EXPECT_EQ(static_cast<unsigned char>(form[lineStart + 74]), 222);
  EXPECT_EQ(form.substr(form.size() - 4), "E\f\r\n");  // the form feed right after the total text
}

TEST(PrintoutLines, CountsAndPlacesOfProcedureTurns) {
  struct Case {
    const char* what;
    Writer write;
    Exercise ex;
    std::size_t lines;
  } cases[] = {
      {"plan, three legs", writeFlightPlanPrintout, planWithLegs(3), 26},
      {"plan, three legs, turn before 2", writeFlightPlanPrintout, planWithLegs(3, {2}), 28},
      {"plan, eight legs, seven turns", writeFlightPlanPrintout, planWithLegs(8, {2, 3, 4, 5, 6, 7, 8}), 50},
      {"form, one leg", writeBlankFormPrintout, planWithLegs(1), 18},
      {"form, two legs, turn before 2", writeBlankFormPrintout, planWithLegs(2, {2}), 22},
  };
  // Each further leg or turn costs two lines. For the plan, 26 lines with three legs become 26 + 5
  // * 2 + 7 * 2 = 50 with eight legs and seven turns; for the form, 18 + 2 + 2 = 22.
  for (const auto& c : cases) {
    auto lines = printedLines(c.write, c.ex);
    EXPECT_EQ(lines.size(), c.lines) << c.what;
    EXPECT_EQ(lines.back().back(), '\f') << c.what;
  }

  auto plan = printedLines(writeFlightPlanPrintout, planWithLegs(3, {2}));
  EXPECT_EQ(plan[15], "");
  EXPECT_EQ(plan[16].substr(0, 6), "     1");
  EXPECT_EQ(plan[17], "");
  EXPECT_EQ(plan[18], "               P R O C E D U R E   T U R N      01:00");
  EXPECT_EQ(plan[19], "");
  EXPECT_EQ(plan[20].substr(0, 6), "     2");
  EXPECT_EQ(plan.back(), "\f");

  const std::string rule = "    ▌──────┼───────┼────────┼────────┼──────┼───────────╫─────────────────▐";
  auto one = printedLines(writeBlankFormPrintout, planWithLegs(1));
  // The exercise holds a heading, a ground speed and times for this leg, but the form must leave
  // those cells empty and print only the leg number and distance.
  EXPECT_EQ(one[14], "    ▌   1  │ 12.5  │        │        │      │     :     ║      :    :     ▐");
  std::string halfBlocks = "    ";
  for (int i = 0; i < 71; ++i) halfBlocks += "▀";
  EXPECT_EQ(one[15], halfBlocks);
  EXPECT_EQ(one[16], "");
  // 44.3 is the stored total, not the sum of the legs, which would be 12.5 here.
  EXPECT_EQ(one[17], "             44.3  N.m. TOTAL DISTANCE\f");

  auto two = printedLines(writeBlankFormPrintout, planWithLegs(2, {2}));
  // Twelve bytes are only ten columns: four blanks, three bytes for the bar, three blanks, the
  // digit and a blank.
  EXPECT_EQ(two[14].substr(0, 12), "    ▌   1 ");
  EXPECT_EQ(two[15], rule);
  EXPECT_EQ(two[16], "    ▌          P R O C E D U R E   T U R N  │  01 : 00  ║ ░░░░░░░░░░░░░░░░▐");
  EXPECT_EQ(two[17], rule);
  EXPECT_EQ(two[18].substr(0, 12), "    ▌   2 ");
  EXPECT_EQ(two[19], halfBlocks);
}

TEST(PrinterRules, OpenRulesLeaveTheHeadAfterColumn75) {
  struct Case {
    void (*rule)(LinePrinter&);
    const char* first;
    bool endsLine;
  } cases[] = {
      {printerDashRule, "-", false},
      {printerStarRule, "*", false},
      {printerHalfBlockRule, "▀", false},
      {printerFramedHalfBlockRule, "▌", true},
      {printerColumnRule, "▌", true},
  };
  for (const auto& c : cases) {
    RecordingPrinter sink;
    LinePrinter p(sink);
    c.rule(p);
    // Columns count from 1: four blanks and 71 rule characters fill 75, so an open rule leaves the
    // head at 76, while a CR LF brings it back to 1.
    EXPECT_EQ(p.column(), c.endsLine ? 1 : 76) << c.first;
    std::string text = printerBytesToText(sink.bytes);
    EXPECT_EQ(text.substr(0, 4), "    ") << c.first;
    // The length comes from the expected string because a block character is three bytes in this
    // text but one in sink.bytes below.
    EXPECT_EQ(text.substr(4, std::string(c.first).size()), c.first);
    EXPECT_EQ(sink.bytes.size(), 4 + 71 + (c.endsLine ? 2u : 0u)) << c.first;
  }
}

// ---- PRINT and FORM in the main menu ----

struct MenuCase {
  const char* keys;
  std::size_t failAfterBytes;
};

TEST(PrintCommand, PrinterFaultShowsTheWindowAndResumesTheMenu) {
  // Zero fails on the first byte, the others part-way through. A limit must stay below the
  // printout's length, or the fault never happens.
  const MenuCase cases[] = {{"<F5>", 0}, {"<F5>", 700}, {"<F6>", 0}, {"<F6>", 900}, {"5", 300}};
  for (const auto& c : cases) {
    Harness h;
    h.sys.ex = workedExample("07");
    h.machine.printer.failAfterBytes = c.failAfterBytes;
    h.keys(c.keys);
    h.runMenusUntilScriptEnds();
    std::string what = std::string(c.keys) + " failing after " + std::to_string(c.failAfterBytes);
    // the printer window over the printing window; no flight-plan screen after it
    EXPECT_NE(h.row(11).find(kPrinterWindow), std::string::npos) << what << ": " << h.row(11);
    EXPECT_EQ(h.row(25), kSoftKeyLine) << what;
    // The bytes taken before the fault stay recorded, but the job must count as abandoned once and
    // never as finished.
    EXPECT_EQ(h.machine.printer.bytes.size(), c.failAfterBytes) << what;
    EXPECT_TRUE(h.machine.printer.finishedJobs.empty()) << what;
    EXPECT_EQ(h.machine.printer.abandonedJobs, 1) << what;
    EXPECT_EQ(h.sys.run.recovery, Recovery::None) << what;
  }
}

TEST(PrintCommand, ThePrintoutIsOneFinishedJob) {
  const std::pair<const char*, Writer> cases[] = {{"<F5>", writeFlightPlanPrintout},
                                                  {"<F6>", writeBlankFormPrintout}};
  for (const auto& [keys, write] : cases) {
    Harness h;
    h.sys.ex = workedExample("07");
    h.keys(keys);
    h.runMenusUntilScriptEnds();
    // Asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(h.machine.printer.finishedJobs.size(), 1u) << keys;
    // The expected bytes come from running the same writer directly, so this checks that the menu
    // adds and drops nothing; the content itself is covered by the golden files.
    EXPECT_EQ(h.machine.printer.finishedJobs[0], printedBytes(write, h.sys.ex)) << keys;
    EXPECT_EQ(h.machine.printer.abandonedJobs, 0) << keys;
  }
}

TEST(PrintCommand, NoExerciseInMemoryPrintsNothing) {
  for (const char* keys : {"<F5>", "<F6>"}) {
    // The harness is left without an exercise, so the command must stop at the message before
    // opening a job or sending a byte.
    Harness h;
    h.keys(keys);
    h.runMenusUntilScriptEnds();
    EXPECT_NE(h.row(11).find("NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"), std::string::npos) << keys;
    EXPECT_EQ(h.row(25), kSoftKeyLine) << keys;
    EXPECT_TRUE(h.machine.printer.bytes.empty()) << keys;
    EXPECT_TRUE(h.machine.printer.finishedJobs.empty()) << keys;
  }
}

}  // namespace
}  // namespace korvale
