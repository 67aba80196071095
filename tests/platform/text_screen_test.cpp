/*
 * Checks the 80-column text screen through its cells: where text lands, which attribute it gets
 * and what scrolls. Printing moves a 1-based cursor that wraps at column 80 and scrolls at row 24,
 * while row 25 stays put for the soft keys.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace korvale {
namespace {

TEST(TextScreen, PrintsWrapsAndScrollsOnlyTheTextArea) {
  TextScreen s;
  s.setColours(15, 1);
  s.printAt(25, 1, "KEYS");
  s.printAt(24, 79, "abc");  // wraps past column 80 onto a new row: the text area scrolls
  EXPECT_EQ(s.rowText(23, 79, 80), "ab");
  EXPECT_EQ(s.rowText(24, 1, 1), "c");
  EXPECT_EQ(s.rowText(25, 1, 4), "KEYS");  // row 25 never scrolls
  // Background 1 in the high four bits, foreground 15 in the low four.
  EXPECT_EQ(s.attrAt(24, 1), 0x1F);
  s.locate(24, 1);
  s.newLine();
  EXPECT_EQ(s.rowText(23, 1, 1), "c");
  EXPECT_EQ(s.row(), 24);
}

TEST(TextScreen, ZonesOfFourteenColumns) {
  TextScreen s;
  s.locate(3, 5);
  s.nextZone();
  EXPECT_EQ(s.column(), 15);
  // Column 76 lies past the last zone start, 71, so the cursor goes to the next row.
  s.locate(3, 76);
  s.nextZone();
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.column(), 1);
}

TEST(TextScreen, AttributesAndBlinking) {
  EXPECT_EQ(makeAttribute(7, 0), 0x07);
  EXPECT_EQ(makeAttribute(15, 4), 0x4F);
  // 31 is colour 15 plus 16 for blinking, which becomes the top bit: 0x80 + 0x40 + 0x0F.
  EXPECT_EQ(makeAttribute(15 + 16, 4), 0xCF);  // blinking foreground
}

TEST(TextScreen, RawBytesRoundTripAtAnOffset) {
  TextScreen s;
  // A cell is a character byte and an attribute byte, so a row takes 160 bytes and offset 160 is
  // row 2, column 1. The literal is split because B would otherwise be read as another hex digit.
  s.setBytes(160, std::string("A\x1E" "B\x2F", 4));
  EXPECT_EQ(s.charAt(2, 1), 'A');
  EXPECT_EQ(s.attrAt(2, 2), 0x2F);
  EXPECT_EQ(s.bytes(160, 4), std::string("A\x1E" "B\x2F", 4));
}

TEST(TextScreen, SoftKeyRow) {
  TextScreen s;
  std::array<std::string, 10> labels{"NEW   ", "AUTO  ", "SELECT", "CHANGE", "PRINT ",
                                     "FORM  ", "FP.PEN", "IPEX  ", "CLEAR ", "DOS   "};
  s.setColours(7, 0);
  s.showSoftKeys(labels);
  EXPECT_EQ(s.rowText(25), "1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ");
  s.hideSoftKeys();
  EXPECT_EQ(s.rowText(25), std::string(80, ' '));
}

TEST(Cp437, BoxCharactersBothWays) {
  EXPECT_EQ("╔═╗║╚╝▀▌▐░▓█─┼╫│"_cp, "\xC9\xCD\xBB\xBA\xC8\xBC\xDF\xDD\xDE\xB0\xB2\xDB\xC4\xC5\xD7\xB3");
  EXPECT_EQ(cp437ToUtf8("\xC9\xCD", false), "╔═");
  EXPECT_EQ(cp437ToUtf8("\r\n\f", false), "\r\n\f");
  EXPECT_EQ(cp437ToUtf8("\x11", true), "◄");
}

}  // namespace
}  // namespace korvale
