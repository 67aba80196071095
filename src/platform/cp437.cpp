/*
 * Converts text between CP437 and Unicode, and makes control bytes in text visible or finds them.
 * Two arrays of code points are the single source: at compile time they are unfolded into UTF-8
 * tables, one for each treatment of control bytes, and into a reverse table for the box
 * characters. Going to UTF-8 is a table lookup for each byte, while the way back tries the reverse
 * table first and then searches the arrays. The functions for terminal text share one test for a
 * printable UTF-8 sequence and deal with the bytes it rejects one at a time.
 */
#include "platform/cp437.h"

#include <array>

namespace korvale {
namespace {

// Glyphs of bytes 0x00-0x1F as the DOS screen shows them.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Bytes 0x80-0xFF.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// b must be below 256. 0x7F lies between the two arrays and gives its glyph whatever the flag
// says. Byte 0xC4 reads entry 68 of the high array, which is U+2500.
constexpr char32_t glyphOf(std::size_t b, bool controlsAsGlyphs) {
  if (b < 0x20) return controlsAsGlyphs ? kLowGlyphs[b] : char32_t(b);
  if (b == 0x7F) return 0x2302;
  if (b < 0x80) return char32_t(b);
  return kHighGlyphs[b - 0x80];
}

// The UTF-8 form of one CP437 byte (every glyph lies in the first plane, so
// three bytes at most).
struct Utf8Glyph {
  // Not zero-terminated; size tells how many of the bytes count.
  char bytes[3];
  std::uint8_t size;
};

// U+00E9 becomes C3 A9 and U+2500 becomes E2 94 80. There is no four-byte case, as no glyph in the
// arrays needs one.
constexpr Utf8Glyph encodeGlyph(char32_t cp) {
  Utf8Glyph g{{0, 0, 0}, 0};
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
    g.size = 1;
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 3;
  }
  return g;
}

using Utf8Table = std::array<Utf8Glyph, 256>;

constexpr Utf8Table makeUtf8Table(bool controlsAsGlyphs) {
  Utf8Table table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = encodeGlyph(glyphOf(b, controlsAsGlyphs));
  return table;
}

constexpr Utf8Table kUtf8WithControls = makeUtf8Table(false);
constexpr Utf8Table kUtf8WithGlyphs = makeUtf8Table(true);

// Printer text: the printer's own controls pass (line end, form feed, a
// carriage return alone); every other control byte can only come from a text
// of the exercise (an ident typed with Esc) and shows as its glyph, as on the
// screen, so no terminal takes it for a command.
constexpr Utf8Table makePrinterTextTable() {
  Utf8Table table = makeUtf8Table(true);
  // Starting from the table with all glyphs, these three entries go back to the plain control
  // characters.
  for (std::size_t b : {std::size_t{'\n'}, std::size_t{'\f'}, std::size_t{'\r'}}) table[b] = encodeGlyph(glyphOf(b, false));
  return table;
}
constexpr Utf8Table kUtf8PrinterText = makePrinterTextTable();

void appendThroughTable(std::string& out, std::string_view bytes, const Utf8Table& table, bool crLfAsLf) {
  const std::size_t start = out.size();
  // Makes room for the longest case, three bytes for each input byte, so the loop needs no
  // capacity checks; the last resize cuts off what was not used.
  out.resize(start + bytes.size() * 3);
  char* to = out.data() + start;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // Drops a carriage return directly before a line feed. One at the very end of bytes stays, as
    // just this call's bytes are looked at, so text given in pieces should not be split inside
    // such a pair.
    if (crLfAsLf && b == '\r' && i + 1 < n && bytes[i + 1] == '\n') continue;
    const Utf8Glyph& g = table[b];
    // All three bytes are copied whatever the size, which spares a branch. The surplus is
    // overwritten by the next glyph or cut off at the end.
    to[0] = g.bytes[0];
    to[1] = g.bytes[1];
    to[2] = g.bytes[2];
    to += g.size;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t b, bool controlsAsGlyphs) { return glyphOf(b, controlsAsGlyphs); }

namespace {

// CP437 bytes of the box, block and shade characters (U+2500 to U+25FF),
// the most looked-up ones; 0 where CP437 has none.
constexpr std::array<std::uint8_t, 256> makeBoxTable() {
  // Indexed by the low byte of the code point: U+2502 is entry 51 of the high array, so
  // table[0x02] holds 0xB3. The high bytes go in first and the low ones fill just the places left
  // at 0.
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i)
    if (kHighGlyphs[i] >= 0x2500 && kHighGlyphs[i] < 0x2600)
      table[kHighGlyphs[i] - 0x2500] = static_cast<std::uint8_t>(0x80 + i);
  for (std::size_t i = 1; i < kLowGlyphs.size(); ++i)
    if (kLowGlyphs[i] >= 0x2500 && kLowGlyphs[i] < 0x2600 && table[kLowGlyphs[i] - 0x2500] == 0)
      table[kLowGlyphs[i] - 0x2500] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr std::array<std::uint8_t, 256> kBoxBytes = makeBoxTable();

}  // namespace

// ASCII, control characters included, maps to itself. The glyphs of the low bytes lead back to
// control codes, so U+263A gives 1, and a character CP437 lacks gives a question mark.
std::uint8_t unicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  if (cp >= 0x2500 && cp < 0x2600 && kBoxBytes[cp - 0x2500] != 0) return kBoxBytes[cp - 0x2500];
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i)
    if (kHighGlyphs[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
  // Starts at 1 because entry 0 is the ordinary space, which was returned above.
  for (std::size_t i = 1; i < kLowGlyphs.size(); ++i)
    if (kLowGlyphs[i] == cp) return static_cast<std::uint8_t>(i);
  if (cp == 0x2302) return 0x7F;
  return '?';
}

// Covers four-byte characters too, unlike encodeGlyph. The value is not checked: a surrogate is
// encoded like any other number.
std::string utf8Encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Gives one CP437 byte for each decoded sequence and does not validate the UTF-8. E2 94 80 decodes
// to U+2500 and gives 0xC4.
std::string toCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    // The lead byte alone sets the length. A stray continuation byte counts as a character of its
    // own value.
    std::size_t len = 1;
    if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    // A sequence cut off by the end of the text is decoded from the bytes there are; i then passes
    // the end and the loop stops.
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    out += static_cast<char>(unicodeToCp437(cp));
  }
  return out;
}

void appendCp437AsUtf8(std::string& out, std::string_view bytes, bool controlsAsGlyphs, bool crLfAsLf) {
  appendThroughTable(out, bytes, controlsAsGlyphs ? kUtf8WithGlyphs : kUtf8WithControls, crLfAsLf);
}

void appendPrinterTextAsUtf8(std::string& out, std::string_view bytes) {
  appendThroughTable(out, bytes, kUtf8PrinterText, true);
}

namespace {

// The length of the valid UTF-8 sequence of a printable character at `i`
// (not a control character); 0 when there is none.
std::size_t printableUtf8At(std::string_view text, std::size_t i) {
  // The caller must keep i inside the text.
  const auto b = static_cast<unsigned char>(text[i]);
  if (b >= 0x20 && b < 0x7F) return 1;
  // Lead bytes of well-formed sequences only: no overlong forms, no
  // surrogates, nothing above U+10FFFF.
  std::size_t length = 0;
  // Allowed range of the second byte, which is where bad sequences show. After E0 a value below A0
  // would be overlong, after ED one above 9F a surrogate, after F0 one below 90 overlong, and
  // after F4 one above 8F beyond U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    if (b == 0xC2) low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  }
  // Also refuses a sequence that the end of the text cuts short, so the reads below stay inside
  // it.
  if (length == 0 || i + length > text.size()) return 0;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

// Printable sequences are copied unchanged; any other byte is read as CP437 and replaced by its
// glyph, so Esc becomes U+2190. Line feeds and tabs are replaced too, so text of several lines
// must be split beforehand.
std::string terminalSafeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = printableUtf8At(text, i)) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(text[i]), true));
      // Moves on by one byte, so the rest of a broken sequence is tested afresh: C2 9B comes out
      // as U+252C and U+00A2.
      ++i;
    }
  }
  return out;
}

// Line feeds and tabs count as control characters as well.
bool holdsControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = printableUtf8At(text, i)) {
      i += n;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 to 0x9F count here just when they stand outside a valid sequence; the 94 in E2 94
    // 80 was skipped with its character above.
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F)) return true;
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (b == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
    ++i;  // a byte of another code page (Latin-1 letters and the like)
  }
  return false;
}

std::string cp437ToUtf8(std::string_view bytes, bool controlsAsGlyphs) {
  std::string out;
  // Carriage returns before line feeds are kept, so every input byte gives exactly one character.
  appendCp437AsUtf8(out, bytes, controlsAsGlyphs, false);
  return out;
}

}  // namespace korvale
