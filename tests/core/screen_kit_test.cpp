/*
 * Checks message windows, the codes that place them, page feeds and the ruled table lines by
 * reading back what a headless screen, printer, speaker, clock and directory received. The window
 * tests show a message, then let findFrame and textStart measure it from the characters on the
 * screen. Showing a window leaves a copy of the screen in G.BLD and removeMessage restores from
 * it, so a remove needs a show before it.
 */
#include "core/screen_kit.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "entry/entry_messages.h"
#include "navcalc/navcalc_messages.h"
#include "output/output_messages.h"
#include "platform/fault.h"
#include "core/plan_layout.h"
#include "storage/storage_messages.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// Frame and text columns of the window shown last, found on the screen.
struct Geometry {
  // Rows and columns count from 1, so 0 means that the edge was not found.
  int top = 0, bottom = 0, left = 0, right = 0;
};

// Takes the first ╔ from the top, so with two frames on the screen the upper one is measured. The
// right and bottom edges are searched only along that corner's own row and column, so a window
// must be up when this is called.
Geometry findFrame(const TextScreen& s) {
  Geometry g;
  // The break below leaves only the column loop; the test of g.top ends the row loop.
  for (int r = 1; r <= 24 && !g.top; ++r)
    for (int c = 1; c <= 80; ++c)
      if (s.charAt(r, c) == 0xC9) {  // ╔
        g.top = r;
        g.left = c;
        break;
      }
  for (int c = g.left; c <= 80; ++c)
    if (s.charAt(g.top, c) == 0xBB) g.right = c;  // ╗
  for (int r = g.top; r <= 24; ++r)
    if (s.charAt(r, g.left) == 0xC8) g.bottom = r;  // ╚
  return g;
}

// Turns the 0-based find position into a 1-based screen column. Absent text gives -1, so a result
// above 0 means that the text is on the row.
int textStart(const TextScreen& s, int row, const std::string& text) {
  std::string line = s.rowText(row);
  auto pos = line.find(text);
  return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
}

TEST(MessageWindow, WorkedExamplesOfTheGeometry) {
  Harness h;
  drawBackground(h.sys);
  msg::calculating(h.sys);
  // The 11 characters plus 4 cells for borders and blanks make 15 columns, 32 to 46. The text
  // starts at 39 + 1 - 11 / 2 = 35, with two blanks on its left and none on its right.
  Geometry g = findFrame(h.screen());
  EXPECT_EQ(g.top, 10);
  EXPECT_EQ(g.bottom, 12);
  EXPECT_EQ(g.left, 32);
  EXPECT_EQ(g.right, 46);
  EXPECT_EQ(textStart(h.screen(), 11, "CALCULATING"), 35);
  removeMessage(h.sys);

  msg::allDataCorrect(h.sys);
  // An even length of 24 gives a frame of 28 columns with one blank on either side of the text.
  g = findFrame(h.screen());
  EXPECT_EQ(g.top, 20);
  EXPECT_EQ(g.bottom, 22);
  EXPECT_EQ(g.left, 26);
  EXPECT_EQ(g.right, 53);
  EXPECT_EQ(textStart(h.screen(), 21, "ALL DATA CORRECT ? [Y/N]"), 28);
  removeMessage(h.sys);

  msg::mapScaleRange(h.sys, positionFromCode(5.65f));
  // Code 5.65 puts the middle one of three lines on row 5, so the frame runs from row 3 to row 7.
  // The longest line has 26 characters, and the 30 columns end exactly at the screen's edge.
  g = findFrame(h.screen());
  EXPECT_EQ(g.top, 3);
  EXPECT_EQ(g.bottom, 7);
  EXPECT_EQ(g.left, 51);
  EXPECT_EQ(g.right, 80);
  EXPECT_GT(textStart(h.screen(), 4, "SCALES BETWEEN 1:50000 AND"), 0);
  EXPECT_GT(textStart(h.screen(), 5, "1:500000 FOR INPUT IN mm,"), 0);
  EXPECT_GT(textStart(h.screen(), 6, "OR SCALE=1 FOR INPUT IN Nm"), 0);
  removeMessage(h.sys);

  msg::invalidTime(h.sys, positionFromCode(15.65f));
  g = findFrame(h.screen());
  EXPECT_EQ(g.left, 50);
  EXPECT_EQ(g.right, 78);
  EXPECT_EQ(textStart(h.screen(), 15, "NOT VALID TIME EXPRESSION"), 53);
}

// The two blanks beside the text are either split one and one or both placed on the left, so the
// frame stays length + 4 wide. A new Harness for each length keeps earlier windows out of
// findFrame's way.
TEST(MessageWindow, OddLinesTouchTheRightBorderOrAreCentredByColumn) {
  for (int column : {39, 64}) {
    for (int length = 1; length <= 25; ++length) {
      Harness h;
      drawBackground(h.sys);
      const std::string text(static_cast<std::size_t>(length), 'X');
      showMessage(h.sys, MessageStyle::Information, {11, column}, {text});
      Geometry g = findFrame(h.screen());
      int start = textStart(h.screen(), 11, text);
      int blanksLeft = start - g.left - 1;
      int blanksRight = g.right - (start + length);
      if (length % 2 == 0) {
        EXPECT_EQ(blanksLeft, 1) << length;
        EXPECT_EQ(blanksRight, 1) << length;
      } else {
        // Around column 39 the lengths 3, 7, 11 and so on touch the right border; around column 64
        // it is 1, 5, 9 and so on. CALCULATING (11 at 39) and the invalid time message (25 at 64)
        // both touch.
        bool touches = (column == 39) == (length % 4 == 3);
        EXPECT_EQ(blanksRight, touches ? 0 : 1) << "column " << column << " length " << length;
        EXPECT_EQ(blanksLeft, touches ? 2 : 1) << "column " << column << " length " << length;
      }
    }
  }
}

TEST(MessageWindow, EmptySecondLineHidesTheThirdButCountsItsWidth) {
  Harness h;
  drawBackground(h.sys);
  showMessage(h.sys, MessageStyle::Information, kDefaultMessagePosition, {"AB", "", "A MUCH LONGER THIRD LINE"});
  Geometry g = findFrame(h.screen());
  EXPECT_EQ(g.top, 9);
  EXPECT_EQ(g.bottom, 11);
  // The hidden third line has 24 characters and still sets the width, although the frame has just
  // one text row, row 10.
  EXPECT_EQ(g.right - g.left + 1, 24 + 4);
  EXPECT_EQ(h.screen().rowText(11).find("A MUCH"), std::string::npos);
}

TEST(MessageWindow, TwoWindowsThenOneRemoveLeaveTheFirst) {
  Harness h;
  drawBackground(h.sys);
  std::string before = h.screen().bytes(0, kScreenBytes);
  msg::calculating(h.sys);
  std::string withFirst = h.screen().bytes(0, kScreenBytes);
  msg::printingInProgress(h.sys);
  removeMessage(h.sys);
  // Characters and attributes must both return, and only the latest window goes. The remove also
  // uses up G.BLD, so the first window has no save left to be undone with.
  EXPECT_EQ(h.screen().bytes(0, kScreenBytes), withFirst);
  EXPECT_FALSE(h.dir.exists("G.BLD"));
  EXPECT_NE(withFirst, before);
}

TEST(MessageWindow, StylesColoursBeepAndTheScreenSaveFile) {
  Harness h;
  drawBackground(h.sys);
  const Settings& s = h.sys.settings;
  msg::diskNotReady(h.sys);  // error style, two lines
  EXPECT_EQ(h.machine.speaker.beeps, 1);
  Geometry g = findFrame(h.screen());
  EXPECT_EQ(h.screen().attrAt(g.top, g.left),
            makeAttribute(colour(s.messageForeground), colour(s.warningBackground)));
  std::string save = h.dir.read("G.BLD");
  // A 7-byte header, the screen bytes and one closing byte. The header's words are stored low byte
  // first, and the one at bytes 5 and 6 repeats the length of the screen bytes. The casts are
  // needed because a plain char may be signed, which would make 0xFD negative.
  ASSERT_EQ(save.size(), 7u + 3360u + 1u);
  EXPECT_EQ(static_cast<unsigned char>(save[0]), 0xFD);
  EXPECT_EQ(static_cast<unsigned char>(save[1]) | (static_cast<unsigned char>(save[2]) << 8), 47114);
  EXPECT_EQ(static_cast<unsigned char>(save[5]) | (static_cast<unsigned char>(save[6]) << 8), 3360);
  EXPECT_EQ(static_cast<unsigned char>(save.back()), 0x1A);
  removeMessage(h.sys);

  msg::calculating(h.sys);
  EXPECT_EQ(h.machine.speaker.beeps, 1);  // information: no beep
  g = findFrame(h.screen());
  EXPECT_EQ(h.screen().attrAt(g.top + 1, g.left + 3),
            makeAttribute(colour(s.messageForeground), colour(s.infoBackground)));
  EXPECT_EQ(h.screen().foreground(), colour(s.normalForeground));  // colours restored after the window
}

TEST(MessageWindow, RemoveWithoutSaveIsFileNotFound) {
  Harness h;
  try {
    removeMessage(h.sys);
    // Reached only when removeMessage returns without raising a Fault.
    FAIL();
  } catch (const Fault& f) {
    EXPECT_EQ(f.code(), errc::kFileNotFound);
  }
}

TEST(MessageWindow, FunctionNotInstalledBlinksForTwoToThreeSeconds) {
  Harness h;
  h.machine.clock.set(10 * 3600 + 20.5);
  msg::functionNotInstalled(h.sys);
  // The wait is read from the simulated clock, which must move from 10:00:20.5 to between
  // 10:00:22.5 and 10:00:23.5.
  double waited = h.machine.clock.secondsSinceMidnight() - (10 * 3600 + 20.5);
  EXPECT_GE(waited, 2.0);
  EXPECT_LE(waited, 3.0);
  // The save is still there because the window is cleared by redrawing the background, not by
  // removeMessage.
  EXPECT_TRUE(h.dir.exists("G.BLD"));
  // the background is drawn again afterwards: no window left on row 11
  EXPECT_EQ(h.screen().rowText(11).find("FUNCTION"), std::string::npos);
}

// The whole part is the row and the first two decimals are the column, cut off and not rounded, as
// the float holds them. 11.65f is stored slightly below 11.65 and gives 64, while 5.65f is
// slightly above and gives 65; rounding would shift such windows by a column.
TEST(MessagePosition, CodesGiveTheirRowAndCentreColumn) {
  const std::tuple<float, int, int> cases[] = {
      {11.4f, 11, 39}, {21.4f, 21, 39},    {20.4f, 20, 39},    {16.4f, 16, 39},
      {5.65f, 5, 65},  {7.65f, 7, 65},     {9.649999f, 9, 64}, {9.629999f, 9, 62},
      {11.65f, 11, 64}, {13.65f, 13, 64},  {15.65f, 15, 64},   {17.65f, 17, 64}, {19.65f, 19, 64},
  };
  for (auto [code, row, column] : cases) {
    MessagePosition w = positionFromCode(code);
    EXPECT_EQ(w.row, row) << code;
    EXPECT_EQ(w.column, column) << code;
  }
}

TEST(PageEnd, EachFeedMode) {
  Harness h;
  h.sys.settings.pageFeedMode = "T";
  h.sys.settings.pageLength = 72;
  h.sys.run.currentRow = 68;
  pageEnd(h.sys);
  // From row 68 of 72, nine lines lead to row 77, which is row 5 of the next page.
  std::string nineEmptyLines;
  for (int i = 0; i < 9; ++i) nineEmptyLines += "\r\n";
  EXPECT_EQ(h.machine.printer.bytes, nineEmptyLines);
  EXPECT_EQ(h.sys.run.currentRow, 5);

  h.machine.printer.bytes.clear();
  h.sys.settings.pageFeedMode = "A";
  pageEnd(h.sys);
  EXPECT_EQ(h.machine.printer.bytes, "\f\r\n\r\n\r\n");
  EXPECT_EQ(h.sys.run.currentRow, 3);

  h.machine.printer.bytes.clear();
  // The mode is compared exactly: with its trailing blank it is neither T nor A and gives two
  // empty lines, whatever the page length.
  h.sys.settings.pageFeedMode = "T ";
  pageEnd(h.sys);
  EXPECT_EQ(h.machine.printer.bytes, "\r\n\r\n");
}

TEST(Rules, TheThreeRuledLinesFromColumnFive) {
  Harness h;
  drawBackground(h.sys);
  h.screen().locate(5, 1);
  printFramedHalfBlockRule(h.sys);
  std::string halfBlocks;
  for (int i = 0; i < 69; ++i) halfBlocks += "▀";
  EXPECT_EQ(h.rowPart(5, 5, 75), "▌" + halfBlocks + "▐");
  EXPECT_EQ(h.screen().row(), 6);  // the next zone after column 75 is the next row
  EXPECT_EQ(h.screen().column(), 1);
  h.screen().locate(7, 1);
  printColumnRule(h.sys);
  EXPECT_EQ(h.rowPart(7, 5, 75), "▌──────┼───────┼────────┼────────┼──────┼───────────╫─────────────────▐");
  // Checks the crossings as CP437 bytes too: ┼ at column 12 and ╫ at column 57, where the double
  // line passes.
  EXPECT_EQ(h.screen().charAt(7, 12), 0xC5);
  EXPECT_EQ(h.screen().charAt(7, 57), 0xD7);
  h.screen().locate(9, 1);
  printHalfBlockRule(h.sys);
  // Unlike the framed rule, this one has ▀ in its end columns as well.
  EXPECT_EQ(h.screen().charAt(9, 5), 0xDF);
  EXPECT_EQ(h.screen().charAt(9, 75), 0xDF);
  EXPECT_EQ(h.screen().row(), 10);
}

}  // namespace
}  // namespace korvale
