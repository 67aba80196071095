#include "frontends/terminal/terminal_glyphs.h"

#include <array>
#include <cwchar>
#include <string_view>

#include "platform/cp437.h"

namespace korvale {
namespace {

using namespace std::string_view_literals;

// The characters without an ASCII form of their own, as they look, with
// their VT100 line-drawing character and their plain stand-in. Every other
// byte below 0x20 or from 0x7F shows as '?'.
struct GlyphGroup {
  std::u32string_view characters;
  char lineDrawing;
  char plain;
};
constexpr std::array<GlyphGroup, 26> kGlyphGroups{{
    {U"│║", 'x', '|'},
    {U"─═", 'q', '-'},
    {U"┤╡╢╣", 'u', '+'},
    {U"├╞╟╠", 't', '+'},
    {U"┴╩╧╨", 'v', '+'},
    {U"┬╦╤╥", 'w', '+'},
    {U"┼╬╫╪", 'n', '+'},
    {U"┐╖╕╗", 'k', '+'},
    {U"┘╝╜╛", 'j', '+'},
    {U"└╚╙╘", 'm', '+'},
    {U"┌╔╒╓", 'l', '+'},
    {U"░▒▓", 'a', ':'},
    {U"█▄▌▐▀■", '0', '#'},
    {U"°", 'f', '\''},
    {U"±", 'g', '#'},
    {U"≥", 'z', '>'},
    {U"≤", 'y', '<'},
    {U"π", '{', '*'},
    {U"£", '}', 'f'},
    {U"↑▲", '-', '^'},
    {U"↓▼", '.', 'v'},
    {U"→►", '+', '>'},
    {U"←◄", ',', '<'},
    {U"♦", '`', '+'},
    {U"•∙·", '~', 'o'},
    // The blank glyphs: the null byte and the no-break space.
    {U"\0\u00A0"sv, 0, ' '},
}};

std::array<PlainGlyph, 256> plainGlyphTable() {
  std::array<PlainGlyph, 256> table;
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = b >= 0x20 && b < 0x7F ? PlainGlyph{0, static_cast<char>(b)} : PlainGlyph{0, '?'};
  for (const GlyphGroup& group : kGlyphGroups)
    for (char32_t c : group.characters) table[unicodeToCp437(c)] = {group.lineDrawing, group.plain};
  return table;
}

}  // namespace

PlainGlyph plainGlyph(std::uint8_t b) {
  static const std::array<PlainGlyph, 256> table = plainGlyphTable();
  return table[b];
}

GlyphTable makeGlyphs(bool utf8, const std::string& lineDrawingMap) {
  GlyphTable glyphs;
  for (std::size_t b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    if (utf8) {
      char32_t cp = cp437ToUnicode(byte, true);
      glyphs[b].bytes = ::wcwidth(static_cast<wchar_t>(cp)) == 1 ? utf8Encode(cp) : "?";
      continue;
    }
    PlainGlyph g = plainGlyph(byte);
    glyphs[b].bytes = std::string(1, g.plain);
    // The map lists pairs: a VT100 line-drawing character, then the
    // character this terminal shows it by.
    for (std::size_t i = 0; g.lineDrawing != 0 && i + 1 < lineDrawingMap.size(); i += 2) {
      if (lineDrawingMap[i] != g.lineDrawing) continue;
      glyphs[b] = Glyph{std::string(1, lineDrawingMap[i + 1]), true};
      break;
    }
  }
  return glyphs;
}

}  // namespace korvale
