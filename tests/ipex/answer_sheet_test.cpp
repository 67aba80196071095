#include "ipex/answer_sheet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "navcalc/flight_plan.h"
#include "frontends/headless/headless.h"
#include "host/printer_sinks.h"
#include "core/screen_kit.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::expectGolden;
using test::linesOf;

Settings pageSettings(const char* feedMode, float pageLength) {
  Settings s;
  s.pageFeedMode = feedMode;
  s.pageLength = pageLength;
  return s;
}

// The row starts at 0 for each sheet. A caller that passes rowAfter also gets the row where the
// printout left off, which the bytes alone do not tell.
std::string sheetBytes(const InterpolationList& list, const Settings& settings, float* rowAfter = nullptr) {
  RecordingPrinter sink;
  LinePrinter printer(sink);
  float currentRow = 0;
  writeInterpolationPrintout(printer, list, settings, currentRow);
  if (rowAfter) *rowAfter = currentRow;
  return sink.bytes;
}

std::vector<std::string> sheetLines(const InterpolationList& list, const Settings& settings) {
  return linesOf(printerBytesToText(sheetBytes(list, settings)));
}

// The worked example (1:500000; legs 50, 74, 40 mm; a procedure turn before
// leg 3) with five fixes, one with a name too long for its time.
InterpolationList workedExampleList() {
  Exercise ex = test::computedWorkedExample();
  FixList typed{"07",
                500000,
                {{{"CHURCH", 20}, {"SPIRE", 35.5f}},
                 {{"RAILWAY BRIDGE", 37}, {"WINDMILL ON THE HILL NORTH OF THE OLD RAILWAY STATION", 70}},
                 {{"MAST", 12.35f}}}};
  // The typed fixes are written out and read back before the computation, so the sheet is built
  // from the values as the file format keeps them.
  return computeInterpolationList(readFixList(writeFixList(typed), "IPEX07.DTA"), ex);
}

// A list of `fixes` fixes on one leg, a minute apart.
InterpolationList fixesOnOneLeg(int fixes) {
  InterpolationList list;
  list.navexIdent = "07";
  list.lines.push_back({"SP", 5});
  // Fix i is at 5 + i minutes, so FIX 1 prints 6.00. lines holds one entry more than fixCount,
  // because the start is a line as well.
  for (int i = 1; i <= fixes; ++i) list.lines.push_back({"FIX " + std::to_string(i), static_cast<float>(5 + i)});
  list.finishTime = 30;
  list.fixCount = fixes;
  return list;
}

TEST(AnswerSheet, WorkedExampleMatchesTheReference) {
  std::string bytes = sheetBytes(workedExampleList(), pageSettings("A", 72));
  EXPECT_EQ(bytes.substr(0, 9), "\r\r\n\r\n\r\n  ");  // a carriage return, its line end, two empty lines
  // The sheet closes with the fix count, then a form feed with a line end of its own.
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "X)\r\n\f\r\n");
  expectGolden("ipex_sheet_07.txt", printerBytesToText(bytes));
}

TEST(AnswerSheet, LinesOfTheSheet) {
  InterpolationList list;
  list.navexIdent = "#1";
  // Turning points carry no number in the list; the sheet counts them as they come. The last time,
  // 0.30, follows 59.59 and stays there: entries keep the order of the list and are not sorted by
  // time.
  list.lines = {{"SP", 5}, {"A", 9.3f}, {"TP", 13.16f}, {"B", 59.59f}, {"TP", 0.3f}};
  list.finishTime = 7.05f;
  list.fixCount = 2;
  auto lines = sheetLines(list, pageSettings("A", 72));
  const std::string stars = "    " + std::string(71, '*'), dashes = "    " + std::string(71, '-');
  const std::vector<std::string> expected = {
      "\r",
      "",
      "",
      stars,
      "    *                                                                     *",
      "    *                   INTERPOLATION EXERCISE #1                         *",
      "    *                                                                     *",
      stars,
      "",
      "",
      "",
      "    ** START **                                   5.00",
      "",
      "    A                                             9.30",
      dashes,
      "    ** TP  1  **                                 13.16",
      dashes,
      "    B                                            59.59",
      dashes,
      "    ** TP  2  **                                  0.30",
      dashes,
      "    ** FINISH **                                  7.05",
      "",
      "",
      dashes,
      "    TOTAL PENALTIES",
      dashes,
      "    AVERAGE PENALTIES",
      dashes,
      "    ( 2  FIX)",
      "\f",
  };
  EXPECT_EQ(lines, expected);

  // No fixes at all: start, finish, the count 0.
  auto none = sheetLines(fixesOnOneLeg(0), pageSettings("A", 72));
  // 11 lines of heading, then start, an empty line, finish, and 9 lines of totals: 23. Without
  // entries no rule is printed between start and finish.
  ASSERT_EQ(none.size(), 23u);
  EXPECT_EQ(none[11].substr(0, 15), "    ** START **");
  EXPECT_EQ(none[13].substr(0, 16), "    ** FINISH **");
  EXPECT_EQ(none[21], "    ( 0  FIX)");

  // A text longer than 45 characters pushes its time to the next line.
  InterpolationList longName = fixesOnOneLeg(1);
  longName.lines[1].text = std::string(46, 'W');
  auto pushed = sheetLines(longName, pageSettings("A", 72));
  EXPECT_EQ(pushed[13], "    " + std::string(46, 'W'));
  // The time field starts after the margin of 4 and 45 characters of text, at column 49. The 46th
  // character takes that column, so the time moves down but keeps its place.
  EXPECT_EQ(pushed[14], std::string(49, ' ') + " 6.00");
  EXPECT_EQ(pushed[15], dashes);
  longName.lines[1].text = std::string(45, 'W');
  // 45 characters just fit, and the time follows directly.
  EXPECT_EQ(sheetLines(longName, pageSettings("A", 72))[13], "    " + std::string(45, 'W') + " 6.00");
}

TEST(AnswerSheet, PageEndsBeforeTheEntryThatDoesNotFit) {
  const std::string dashes = "    " + std::string(71, '-');
  // Eight fixes: the entries begin on line 14, two lines each, so the sixth
  // entry's rule is line 25 (index 24); with 30 lines a page the seventh
  // entry finds the row at 27, above 25.
  struct Case {
    const char* what;
    const char* feedMode;
    float pageLength;
    // In mode A the form feed comes before any line end, so it shows up at the end of the rule's
    // own line.
    std::string sixthRule;     // the line of the sixth entry's rule
    std::size_t emptyLines;    // between it and the seventh entry
    // Without a page end the row runs from 27 at the seventh entry to 31, two for each of the two
    // entries left. The 7 and 9 of the other cases therefore mean that the page end set the row to
    // 3, or to 5 in mode T.
    float rowAfter;
  } cases[] = {
      {"T: the rest of the page line by line", "T", 30, dashes, 7, 9},
      {"A: a form feed and two empty lines", "A", 30, dashes + "\f", 2, 7},
      {"another mode: one empty line", "X", 30, dashes, 1, 7},
      {"72 lines a page: no page end", "T", 72, dashes, 0, 31},
  };
  for (const auto& c : cases) {
    auto lines = sheetLines(fixesOnOneLeg(8), pageSettings(c.feedMode, c.pageLength));
    // Stops here if the sheet is too short, since the checks below index up to this line.
    ASSERT_GT(lines.size(), 25 + c.emptyLines) << c.what;
    EXPECT_EQ(lines[23].substr(0, 9), "    FIX 6") << c.what;
    EXPECT_EQ(lines[24], c.sixthRule) << c.what;
    for (std::size_t i = 0; i < c.emptyLines; ++i) EXPECT_EQ(lines[25 + i], "") << c.what << ", line " << 25 + i;
    EXPECT_EQ(lines[25 + c.emptyLines].substr(0, 9), "    FIX 7") << c.what;
    float rowAfter = 0;
    // A second run with the same input, because sheetLines does not hand back the row.
    sheetBytes(fixesOnOneLeg(8), pageSettings(c.feedMode, c.pageLength), &rowAfter);
    EXPECT_EQ(rowAfter, c.rowAfter) << c.what;
  }

  // Six entries: the page ends before the finish.
  auto six = sheetLines(fixesOnOneLeg(6), pageSettings("T", 30));
  EXPECT_EQ(six[24], dashes);
  for (int i = 25; i < 32; ++i) EXPECT_EQ(six[static_cast<std::size_t>(i)], "") << i;
  EXPECT_EQ(six[32].substr(0, 16), "    ** FINISH **");
}

TEST(AnswerSheet, PageEndAsTheScreenKitHasIt) {
  // The rows lie before, near and beyond the page length, such as 40 on a page of 30. "T " and the
  // empty mode are neither T nor A and must be treated alike by both functions.
  struct Case {
    const char* mode;
    float pageLength, currentRow;
  } cases[] = {{"T", 72, 68}, {"T", 30, 27}, {"T", 30, 40}, {"A", 72, 40}, {"T ", 72, 40}, {"", 72, 9}};
  for (const auto& c : cases) {
    // A new harness for each case, so its printer holds the bytes of this one page end only.
    test::Harness h;
    h.sys.settings.pageFeedMode = c.mode;
    h.sys.settings.pageLength = c.pageLength;
    h.sys.run.currentRow = c.currentRow;
    pageEnd(h.sys);

    RecordingPrinter sink;
    LinePrinter printer(sink);
    float row = c.currentRow;
    endPrinterPage(printer, h.sys.settings, row);
    // No expected bytes are written down: the output and the new row of pageEnd are the measure,
    // and a change to one function has to be made in the other.
    EXPECT_EQ(sink.bytes, h.machine.printer.bytes) << '"' << c.mode << "\" " << c.currentRow;
    EXPECT_EQ(row, h.sys.run.currentRow) << '"' << c.mode << "\" " << c.currentRow;
  }
}

}  // namespace
}  // namespace korvale
