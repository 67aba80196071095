#include "core/plan_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grading/plan_table.h"
#include "navcalc/flight_plan.h"
#include "output/printouts.h"
#include "platform/cp437.h"
#include "frontends/headless/headless.h"
#include "core/numbers.h"
#include "output/flight_plan_screen.h"
#include "core/time_text.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// An exercise in NM (map scale 1), computed: legs of `length`, `length` + 1, ...
void load(Exercise& ex, const std::string& ident, const std::vector<float>& tracks, float length) {
  std::vector<test::Leg> legs;
  for (std::size_t i = 0; i < tracks.size(); ++i) legs.push_back({tracks[i], length + static_cast<float>(i)});
  ex = test::exerciseWithLegs(ident, 1, legs);
  computePlan(ex);
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The printout's lines as CP437 bytes, without their CR LF.
std::vector<std::string> printedLines(void (*write)(LinePrinter&, const Exercise&), const Exercise& ex) {
  RecordingPrinter sink;
  LinePrinter printer(sink);
  write(printer, ex);
  std::vector<std::string> lines;
  std::string& bytes = sink.bytes;
  for (std::size_t from = 0, end; (end = bytes.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(bytes.substr(from, end - from));
  return lines;
}

std::string utf8(const std::string& cp437) { return cp437ToUtf8(cp437); }

// The plan's lines read the same on the screen and on paper: the headings
// above the dashed line, then every leg, turn and total line in order.
TEST(PlanLayout, FlightPlanScreenAndPrintoutShareTheirLines) {
  struct Case {
    const char* what;
    std::vector<float> tracks;
    float length;
    int turns;
  } cases[] = {
      {"double spaced, a turn before leg 3", {360, 90, 200}, 13, 1},
      {"single spaced, a turn before every leg but the first", {10, 200, 10, 200}, 8, 3},
      {"a leg of 100 NM or more", {90, 270}, 104, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    load(h.sys.ex, "07", c.tracks, c.length);
    int turns = 0;
    for (float t : h.sys.ex.legProcedureTurn) turns += t == 1 ? 1 : 0;
    ASSERT_EQ(turns, c.turns);
    showFlightPlan(h.sys);
    std::vector<std::string> screen;  // down to the total line, where the cursor stays
    for (int r = 1; r <= h.screen().row(); ++r) screen.push_back(rtrim(h.screen().rowText(r)));
    std::vector<std::string> paper = printedLines(writeFlightPlanPrintout, h.sys.ex);
    ASSERT_EQ(paper.back(), "\f");
    paper.pop_back();

    auto dashes = [](const std::vector<std::string>& lines) {
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("-----") != std::string::npos) return i;
      return lines.size();
    };
    const std::size_t screenDashes = dashes(screen), paperDashes = dashes(paper);
    ASSERT_LT(screenDashes, screen.size());
    ASSERT_LT(paperDashes, paper.size());
    EXPECT_EQ(utf8(screen[screenDashes - 1]), utf8(paper[paperDashes - 1]));  // the headings

    std::vector<std::string> screenTable, paperTable;
    for (std::size_t i = screenDashes + 1; i < screen.size(); ++i)
      if (!screen[i].empty()) screenTable.push_back(utf8(screen[i]));
    for (std::size_t i = paperDashes + 1; i < paper.size(); ++i)
      if (!paper[i].empty()) paperTable.push_back(utf8(paper[i]));
    EXPECT_EQ(screenTable, paperTable);
    EXPECT_EQ(screenTable.size(), c.tracks.size() + static_cast<std::size_t>(c.turns) + 1);  // and the total
  }
}

// The blank form is the flight-plan table screen on paper: the same rules,
// headings and leg rows, the time-schedule box left open for the pen.
TEST(PlanLayout, BlankFormAndPlanTableShareTheirRows) {
  struct Case {
    const char* ident;
    std::vector<float> tracks;
  } cases[] = {{"07", {360, 90, 200}}, {"##", {10, 80, 150, 220, 290, 0, 70, 140}}, {"07", {45}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ident) + " with " + std::to_string(c.tracks.size()) + " legs");
    Harness h;
    load(h.sys.ex, c.ident, c.tracks, 12);
    h.sys.ex.legProcedureTurn = {};  // the table has no rows for them
    drawPlanTable(h.sys);
    std::vector<std::string> form = printedLines(writeBlankFormPrintout, h.sys.ex);

    // From the table's top rule (form line 12, screen row 5) down to its
    // bottom rule, columns 5 to 75 (the screen's background shows beside).
    const int legs = static_cast<int>(c.tracks.size());
    for (int k = 0; k < 3 + 2 * legs; ++k) {
      std::string row = h.screen().rowText(5 + k, ruledTable::kLeftColumn, ruledTable::kRightColumn);
      for (char& ch : row)
        if (static_cast<unsigned char>(ch) == 0xB2) ch = ' ';  // "▓"
      std::string line = form[static_cast<std::size_t>(11 + k)];
      line.resize(static_cast<std::size_t>(ruledTable::kRightColumn), ' ');
      EXPECT_EQ(utf8(row), utf8(line.substr(4))) << "row " << 5 + k;
    }
  }
}

// The cells where the student's plan is typed lie inside the boxes of the
// table: number cells left of the leg-time box, minutes and seconds inside
// it, where the form's procedure turn shows its fixed minute.
TEST(PlanLayout, StudentCellsLieInsideTheirBoxes) {
  using namespace ruledTable;
  struct Cell {
    const char* name;
    int column;
    int width;
    bool number;
  } cells[] = {{"TT", kTrackColumn, 5, true},
               {"TH", kHeadingColumn, 5, true},
               {"GS", kGroundSpeedColumn, 5, true},
               {"minutes", kMinutesColumn, 2, false},
               {"seconds", kSecondsColumn, 2, false}};
  Harness h;
  load(h.sys.ex, "07", {360, 90}, 12);
  drawPlanTable(h.sys);
  const std::string row = h.screen().rowText(planTableLegRow(1));
  h.sys.ex.legProcedureTurn = {};
  h.sys.ex.legProcedureTurn[2] = 1;
  const std::string turnRow = printedLines(writeBlankFormPrintout, h.sys.ex)[16];  // below leg 1 and its rule
  ASSERT_NE(utf8(turnRow).find("P R O C E D U R E"), std::string::npos);

  auto at = [&](int column) { return static_cast<unsigned char>(row[static_cast<std::size_t>(column - 1)]); };
  auto boundary = [](unsigned char ch) { return ch == 0xB3 || ch == 0xBA || ch == ':'; };  // "│", "║", ":"
  for (const auto& c : cells) {
    SCOPED_TRACE(c.name);
    for (int col = c.column; col < c.column + c.width; ++col) EXPECT_EQ(at(col), ' ') << col;
    int left = c.column - 1, right = c.column + c.width;
    while (at(left) == ' ') --left;
    while (at(right) == ' ') ++right;
    EXPECT_TRUE(boundary(at(left))) << "left of the cell: column " << left;
    EXPECT_TRUE(boundary(at(right))) << "right of the cell: column " << right;
    EXPECT_EQ(c.column < kLegTimeSeparator, c.number);
    if (!c.number) {
      const std::string shown = turnRow.substr(static_cast<std::size_t>(c.column - 1), 2);
      EXPECT_EQ(shown, c.column == kMinutesColumn ? "01" : "00");
    }
  }
}

}  // namespace
}  // namespace korvale
