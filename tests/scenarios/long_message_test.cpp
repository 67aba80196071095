// Message windows whose text is wider than the screen allows: the text is
// cut, the frame stays whole within the 80 columns, nothing wraps.
#include <gtest/gtest.h>

#include <string>

#include "core/screen_kit.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

using test::repeated;

TEST(LongMessageScenario, ADriveTextOf255CharactersIsCutInsideTheFrame) {
  Harness h;
  const std::string drive = "A:" + std::string(253, 'D');
  h.keys("<F3>" + drive + "<Enter>");
  h.runMenusUntilScriptEnds();  // waits in continue-or-quit

  // Inner width 76 at centre column 39: the frame spans columns 1 to 78.
  const std::string text = ("NO NAVEX FOUND ON DRIVE " + drive).substr(0, 74);
  EXPECT_EQ(h.rowPart(10, 1, 80), "╔" + repeated("═", 76) + "╗  ");
  EXPECT_EQ(h.rowPart(11, 1, 80), "║ " + text + " ║  ");
  EXPECT_EQ(h.rowPart(12, 1, 80),
            "║" + std::string(27, ' ') + "CONTINUE OR QUIT? [C/Q]" + std::string(26, ' ') + "║  ");
  EXPECT_EQ(h.rowPart(13, 1, 80), "╚" + repeated("═", 76) + "╝  ");
  // Below the window the background is untouched: no text wrapped onto it.
  for (int r = 14; r <= 22; ++r) EXPECT_EQ(h.rowPart(r, 1, 80), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(h.rowPart(9, 1, 80), std::string(80, ' '));
  EXPECT_EQ(h.machine.speaker.beeps, 1);

  // C goes back to the drive question, Q to the main menu, as with any drive.
  h.keys("<F3>" + drive + "<Enter>Q");
  h.runMenusUntilScriptEnds();
  EXPECT_TRUE(h.screen().softKeysShown());
}

TEST(LongMessageScenario, WindowsNarrowToTheScreenAtTheirPosition) {
  struct Case {
    const char* what;
    float position;
    int length;  // of line 1, made of letters
    int left, right;  // frame columns
    int shown;        // characters of line 1 shown
    int textColumn;   // where line 1 starts
  } cases[] = {
      {"74 characters at column 39 fit exactly", 11.4f, 74, 1, 78, 74, 3},
      {"75 characters at column 39 lose one", 11.4f, 75, 1, 78, 74, 3},
      {"300 characters at column 39", 11.4f, 300, 1, 78, 74, 3},
      {"40 characters at column 64 reach column 80", 13.65f, 40, 48, 80, 29, 51},
      {"29 characters at column 64 are not cut", 13.65f, 29, 48, 80, 29, 51},
      {"25 characters at column 64 as ever", 15.65f, 25, 50, 78, 25, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    std::string line;
    for (int i = 0; i < c.length; ++i) line += static_cast<char>('A' + i % 26);
    const std::string before = h.screen().toUtf8();
    showMessage(h.sys, MessageStyle::Information, positionFromCode(c.position), {line});

    const int row = static_cast<int>(c.position);
    const int inner = c.right - c.left - 1;
    EXPECT_EQ(h.rowPart(row - 1, c.left, c.right), "╔" + repeated("═", inner) + "╗");
    EXPECT_EQ(h.rowPart(row + 1, c.left, c.right), "╚" + repeated("═", inner) + "╝");
    EXPECT_EQ(h.rowPart(row, c.left, c.left), "║");
    EXPECT_EQ(h.rowPart(row, c.right, c.right), "║");
    EXPECT_EQ(h.rowPart(row, c.textColumn, c.textColumn + c.shown - 1), line.substr(0, static_cast<std::size_t>(c.shown)));
    EXPECT_EQ(h.rowPart(row, c.textColumn + c.shown, c.right - 1),
              std::string(static_cast<std::size_t>(c.right - c.textColumn - c.shown), ' '));
    // Every row but the window's three is as it was.
    std::string after = h.screen().toUtf8();
    auto rowOf = [](const std::string& screen, int r) {
      std::size_t start = 0;
      for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
      return screen.substr(start, screen.find('\n', start) - start);
    };
    for (int r = 1; r <= 25; ++r) {
      if (r >= row - 1 && r <= row + 1) continue;
      EXPECT_EQ(rowOf(after, r), rowOf(before, r)) << "row " << r;
    }
  }
}

}  // namespace
}  // namespace korvale
