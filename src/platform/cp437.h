#pragma once
// Code page 437: the byte encoding of every text inside the program.
// Source code writes box and block characters as they look; these helpers
// turn such UTF-8 literals into CP437 bytes, and CP437 back into UTF-8 at
// the edges (terminal, UTF-8 printer sinks).
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

// The Unicode code point that CP437 byte b shows (0x00-0x1F as the DOS glyphs,
// except where `controlsAsGlyphs` is false: then they stay control characters).
char32_t cp437ToUnicode(std::uint8_t b, bool controlsAsGlyphs = true);

// The CP437 byte for a code point, or '?' when CP437 has no such character.
std::uint8_t unicodeToCp437(char32_t cp);

// UTF-8 text to CP437 bytes (ASCII passes unchanged).
std::string toCp437(std::string_view utf8);

// CP437 bytes to UTF-8. Control bytes (below 32) pass unchanged unless
// `controlsAsGlyphs` is set, so line ends and form feeds survive.
std::string cp437ToUtf8(std::string_view bytes, bool controlsAsGlyphs = false);
// The same, appended to `out`; with `crLfAsLf` each CR LF pair becomes LF.
void appendCp437AsUtf8(std::string& out, std::string_view bytes, bool controlsAsGlyphs, bool crLfAsLf);
// Printer bytes as UTF-8 text: CR LF becomes LF, a form feed and a carriage
// return alone pass, every other control byte shows as its glyph.
void appendPrinterTextAsUtf8(std::string& out, std::string_view bytes);

// Host text (UTF-8, or bytes of another code page) safe to show on a
// terminal: every control character, C0 and DEL as well as C1 (U+0080 to
// U+009F, and a byte 0x80 to 0x9F on its own, which an 8-bit terminal takes
// as one), and every byte that is not part of valid UTF-8 shows as its CP437
// glyph; the rest of the UTF-8 passes unchanged.
std::string terminalSafeText(std::string_view text);
// Whether a text holds a control character in the sense above.
bool holdsControlCharacter(std::string_view text);

// Encodes one code point as UTF-8.
std::string utf8Encode(char32_t cp);

inline namespace literals {
// "╔══╗"_cp: a CP437 byte string written as it looks.
inline std::string operator""_cp(const char* s, std::size_t n) { return toCp437({s, n}); }
}  // namespace literals

}  // namespace korvale
