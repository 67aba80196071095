#include "frontends/terminal/terminal_glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/cp437.h"

using namespace korvale;

namespace {

struct Row {
  std::string character;  // as it looks (UTF-8), or one raw CP437 byte
  char lineDrawing;
  char plain;
};

std::uint8_t byteOf(const std::string& character) {
  const std::string b = character.size() == 1 ? character : toCp437(character);
  return static_cast<std::uint8_t>(b.at(0));
}

TEST(TerminalGlyphs, PlainGlyphsOfATerminalWithoutUtf8) {
  const std::vector<Row> rows = {
      {"A", 0, 'A'},      {"~", 0, '~'},       {" ", 0, ' '},       {"│", 'x', '|'},   {"║", 'x', '|'},
      {"═", 'q', '-'},    {"╣", 'u', '+'},     {"╠", 't', '+'},     {"╩", 'v', '+'},   {"╦", 'w', '+'},
      {"╬", 'n', '+'},    {"╗", 'k', '+'},     {"╝", 'j', '+'},     {"╚", 'm', '+'},   {"╔", 'l', '+'},
      {"▒", 'a', ':'},    {"█", '0', '#'},     {"■", '0', '#'},     {"°", 'f', '\''},  {"±", 'g', '#'},
      {"≥", 'z', '>'},    {"≤", 'y', '<'},     {"π", '{', '*'},     {"£", '}', 'f'},   {"↑", '-', '^'},
      {"▼", '.', 'v'},    {"►", '+', '>'},     {"←", ',', '<'},     {"♦", '`', '+'},   {"•", '~', 'o'},
      {"·", '~', 'o'},    {"☺", 0, '?'},       {"α", 0, '?'},       {"⌂", 0, '?'},     {"\xFF", 0, ' '},
      {std::string(1, '\0'), 0, ' '},
  };
  for (const Row& row : rows) {
    const PlainGlyph g = plainGlyph(byteOf(row.character));
    EXPECT_EQ(g.lineDrawing, row.lineDrawing) << row.character;
    EXPECT_EQ(g.plain, row.plain) << row.character;
  }
}

TEST(TerminalGlyphs, LineDrawingWhereTheEntryMapsIt) {
  // The entry maps q and x (as most do), not n.
  const GlyphTable glyphs = makeGlyphs(false, "qqxx");
  EXPECT_EQ(glyphs[byteOf("═")].bytes, "q");
  EXPECT_TRUE(glyphs[byteOf("═")].lineDrawing);
  EXPECT_EQ(glyphs[byteOf("│")].bytes, "x");
  EXPECT_EQ(glyphs[byteOf("╬")].bytes, "+");
  EXPECT_FALSE(glyphs[byteOf("╬")].lineDrawing);
  EXPECT_EQ(glyphs['A'].bytes, "A");
}

TEST(TerminalGlyphs, Utf8TerminalsShowTheCharacterItself) {
  // The widths come from the locale, as on a UTF-8 terminal.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const GlyphTable glyphs = makeGlyphs(true, "");
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(glyphs[byteOf("╔")].bytes, "╔");
  EXPECT_FALSE(glyphs[byteOf("╔")].lineDrawing);
  EXPECT_EQ(glyphs[byteOf("π")].bytes, "π");
}

}  // namespace
