#include "frontends/terminal/terminal_glyphs.h"

#include <gtest/gtest.h>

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
  const GlyphTable glyphs = makeGlyphs(true, "");
  EXPECT_EQ(glyphs[byteOf("╔")].bytes, "╔");
  EXPECT_FALSE(glyphs[byteOf("╔")].lineDrawing);
  EXPECT_EQ(glyphs[byteOf("π")].bytes, "π");
}

TEST(TerminalGlyphs, Utf8LocaleAsTheEnvironmentNamesIt) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "en_US.UTF-8", false},        // LC_ALL first
      {"", "fr_FR.UTF-8", "C", true},               // an empty one does not count
      {nullptr, "C", "en_US.UTF-8", false},         // LC_CTYPE before LANG
      {nullptr, nullptr, "en_US.UTF8", true},
      {nullptr, nullptr, "sr_RS.UTF-8@latin", true},
      {nullptr, nullptr, "xx.utf16", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(localeIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
}

}  // namespace
