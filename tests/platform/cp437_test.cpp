// Code page 437 against the C library's own IBM437 converter for the upper
// half, and against the DOS screen glyphs for the control bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace korvale {
namespace {

// One byte through iconv from IBM437 to UTF-32 (host order); 0 when iconv
// does not convert it.
char32_t iconvIbm437(std::uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || outLeft != 4) return 0;
  return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
}

TEST(Cp437, TheUpperHalfIsIconvsIbm437) {
  ASSERT_NE(iconvIbm437(0x80), 0u) << "iconv has no IBM437";
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t want = iconvIbm437(byte);
    EXPECT_EQ(cp437ToUnicode(byte), want) << "byte " << b;
    EXPECT_EQ(unicodeToCp437(want), byte) << "byte " << b;
    EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(byte))), utf8Encode(want)) << "byte " << b;
  }
}

// The glyphs the DOS screen shows for bytes 0 to 31 and 127 (0 as a blank).
TEST(Cp437, TheControlBytesShowTheirScreenGlyphs) {
  const std::string glyphs = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string bytes;
  for (int b = 0; b < 0x20; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(cp437ToUtf8(bytes, true), glyphs);
  EXPECT_EQ(cp437ToUtf8("\x7F", true), "⌂");
  // Without glyphs they stay what they are, so line ends survive.
  EXPECT_EQ(cp437ToUtf8(bytes, false), bytes);
  for (int b = 1; b < 0x20; ++b) {
    const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_EQ(unicodeToCp437(glyph), b) << "byte " << b;
  }
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(b)), char32_t(b));
}

// What code page 437 has no character for shows as "?", never as a blank
// or nothing, so a name with such a character still shows that it has one.
TEST(Cp437, CharactersWithoutACp437FormBecomeAQuestionMark) {
  EXPECT_EQ(unicodeToCp437(U'\u2713'), '?');
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), '?');
  EXPECT_EQ(toCp437("A/\u2713x\u20AC.DTA"), "A/?x?.DTA");
  EXPECT_EQ(toCp437("\u00E9t\u00E9"), "\x82t\x82");
}

}  // namespace
}  // namespace korvale
