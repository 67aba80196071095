#include "frontends/terminal/terminal_glyphs.h"

#include <array>
#include <cctype>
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

bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string_view name;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value == nullptr || value[0] == '\0') continue;
    name = value;
    break;
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset;
  for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1))
    if (c != '-') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf8";
}

PlainGlyph plainGlyph(std::uint8_t b) {
  static const std::array<PlainGlyph, 256> table = plainGlyphTable();
  return table[b];
}

GlyphTable makeGlyphs(bool utf8, const std::string& lineDrawingMap) {
  GlyphTable glyphs;
  for (std::size_t b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    if (utf8) {
      // Every character CP437 shows takes one column (none is wide or
      // combining in Unicode's tables), so each is sent as it is.
      glyphs[b].bytes = utf8Encode(cp437ToUnicode(byte, true));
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
