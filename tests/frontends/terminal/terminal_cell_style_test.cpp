#include "frontends/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvale;

namespace {

// curses colour numbers
constexpr short kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6, kWhite = 7;

TEST(TerminalCellStyle, DosColoursMapOntoCursesColours) {
  const std::vector<short> expected = {kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite};
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(cursesColour(dos), expected[static_cast<std::size_t>(dos)]) << dos;
}

struct Row {
  int attr;
  int colours;
  CellStyle style;
};

TEST(TerminalCellStyle, AttributesGiveColoursBoldAndBlink) {
  const std::vector<Row> rows = {
      // light grey on black, black on light grey (the soft-key line)
      {0x07, 8, {kWhite, kBlack, false, false, false}},
      {0x70, 8, {kBlack, kWhite, false, false, false}},
      // bright yellow (14) on blue: bold on 8 colours, colour 11 on 16 or more
      {0x1E, 8, {kYellow, kBlue, true, false, false}},
      {0x1E, 16, {kYellow + 8, kBlue, false, false, false}},
      {0x1E, 256, {kYellow + 8, kBlue, false, false, false}},
      // white (15) on red, blinking; brown (6) on cyan
      {0xCF, 8, {kWhite, kRed, true, true, false}},
      {0xCF, 256, {kWhite + 8, kRed, false, true, false}},
      {0x36, 256, {kYellow, kCyan, false, false, false}},
      // dark grey (8) on magenta
      {0x58, 8, {kBlack, kMagenta, true, false, false}},
      // no colour: a background shows as reverse video
      {0x70, 0, {kWhite, kBlack, false, false, true}},
      {0x0F, 0, {kWhite, kBlack, true, false, false}},
      {0x87, 0, {kWhite, kBlack, false, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "attr " << row.attr << " colours " << row.colours);
    EXPECT_EQ(cellStyle(static_cast<std::uint8_t>(row.attr), row.colours), row.style);
  }
}

}  // namespace
