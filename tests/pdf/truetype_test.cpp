// The steps of the font subsetter, each on its own: the glyphs a subset
// takes, its cmap, and the font file with its checksums; and the cmap
// reader on a font made for the purpose.
#include "pdf/truetype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace korvale::pdf {
namespace {

constexpr char kDejaVuMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& dejaVuMono() {
  static const std::string bytes = fileBytes(kDejaVuMono);
  return bytes;
}

#define NEED_DEJAVU() \
  if (dejaVuMono().empty()) GTEST_SKIP() << kDejaVuMono << " (fonts-dejavu-core) is not installed"

std::uint32_t be32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<std::uint8_t>(b.at(at + k));
  return v;
}
std::uint16_t be16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(b.at(at)) << 8) | static_cast<std::uint8_t>(b.at(at + 1)));
}
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

// The whole file summed as big-endian 32-bit words, computed here apart
// from the writer's own sum.
std::uint32_t wholeFileSum(const std::string& file) {
  std::uint32_t sum = 0;
  std::string padded = file;
  while (padded.size() % 4) padded += '\0';
  for (std::size_t at = 0; at < padded.size(); at += 4) sum += be32(padded, at);
  return sum;
}

// Each table's directory entry: its checksum (of its bytes, padded) and
// place; head's checksum is of head with checkSumAdjustment as zero.
void expectSoundChecksums(const std::string& font) {
  const std::uint16_t count = be16(font, 4);
  ASSERT_GT(count, 0);
  bool sawHead = false;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = 12 + 16u * i;
    const std::string tag = font.substr(entry, 4);
    const std::uint32_t sum = be32(font, entry + 4), offset = be32(font, entry + 8), length = be32(font, entry + 12);
    ASSERT_LE(std::size_t{offset} + length, font.size()) << tag;
    EXPECT_EQ(offset % 4, 0u) << tag;
    std::string bytes = font.substr(offset, length);
    if (tag == "head") {
      sawHead = true;
      for (std::size_t k = 8; k < 12; ++k) bytes[k] = '\0';
    }
    EXPECT_EQ(sum, wholeFileSum(bytes)) << tag;
  }
  EXPECT_TRUE(sawHead);
  // checkSumAdjustment makes the file as a whole add up to 0xB1B0AFBA.
  EXPECT_EQ(wholeFileSum(font), 0xB1B0AFBAu) << "checkSumAdjustment is wrong";
}

TEST(FontFile, TheWholeFileSumsToTheFixedNumber) {
  NEED_DEJAVU();
  const TrueTypeFont font(dejaVuMono());
  const std::vector<std::vector<char32_t>> cases = {
      {0},
      {0, U'A'},
      {0, U'A', U'┼', U'Å', U'g'},
      {0, U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U'─', U'│', U'▀', U'░', U'█'},
  };
  for (const std::vector<char32_t>& characters : cases) {
    SCOPED_TRACE(characters.size());
    std::vector<std::uint16_t> glyphs;
    for (char32_t c : characters) glyphs.push_back(font.glyphOf(c));
    expectSoundChecksums(font.subset(glyphs, characters));
  }
  // Tables of any length, with and without padding.
  for (std::size_t length : {1u, 2u, 3u, 4u, 5u, 54u, 55u}) {
    SCOPED_TRACE(length);
    std::string head(54, '\x11');
    for (std::size_t k = 8; k < 12; ++k) head[k] = '\0';
    expectSoundChecksums(sfnt::fontFile({{"head", head}, {"zzzz", std::string(length, '\xEE')}, {"aaaa", "x"}}));
  }
}

TEST(FontFile, TablesStandInTagOrderOnFourByteBounds) {
  const std::string file = sfnt::fontFile({{"post", "12345"}, {"cmap", "ab"}, {"head", std::string(54, '\0')}});
  ASSERT_EQ(be16(file, 4), 3);
  EXPECT_EQ(be16(file, 6), 32);  // searchRange: 16 x the largest power of two <= 3
  EXPECT_EQ(be16(file, 8), 1);   // entrySelector
  EXPECT_EQ(be16(file, 10), 16); // rangeShift
  const struct {
    const char* tag;
    std::uint32_t offset, length;
  } want[] = {{"cmap", 60, 2}, {"head", 64, 54}, {"post", 120, 5}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file.substr(12 + 16 * i, 4), want[i].tag);
    EXPECT_EQ(be32(file, 12 + 16 * i + 8), want[i].offset) << want[i].tag;
    EXPECT_EQ(be32(file, 12 + 16 * i + 12), want[i].length) << want[i].tag;
  }
  EXPECT_EQ(file.size(), 128u);
  EXPECT_EQ(sfnt::checksum(""), 0u);
  EXPECT_EQ(sfnt::checksum("\x01"), 0x01000000u);
  EXPECT_EQ(sfnt::checksum("\x01\x02\x03\x04\x05"), 0x01020304u + 0x05000000u);
}

// The glyphs a subset holds: those asked for, then the parts of composite
// outlines not among them, each once.
TEST(SubsetGlyphs, CompositePartsFollowOnce) {
  NEED_DEJAVU();
  const TrueTypeFont font(dejaVuMono());
  // Ä is A and its dieresis, Ö is O and the same dieresis.
  const std::uint16_t a = font.glyphOf(U'A'), aUmlaut = font.glyphOf(U'Ä'), oUmlaut = font.glyphOf(U'Ö');
  const std::vector<std::uint16_t> parts = font.withComponents({0, aUmlaut});
  ASSERT_EQ(parts.size(), 4u) << "Ä is a composite of A and its dieresis";
  EXPECT_EQ(parts[1], aUmlaut);
  EXPECT_EQ(parts[2], a);
  const struct {
    std::vector<std::uint16_t> asked;
    std::size_t size;
  } cases[] = {
      {{}, 1},                        // glyph 0 alone
      {{0, a}, 2},                    // a simple glyph
      {{0, aUmlaut}, 4},
      {{0, a, aUmlaut}, 4},           // A is there already
      {{0, aUmlaut, a}, 4},           // also when it comes later
      {{0, aUmlaut, aUmlaut}, 5},     // asked twice: both places, the parts once
      {{0, aUmlaut, oUmlaut}, 6},     // the two share the dieresis
      {{0, 0, 0}, 3},                 // empty places
  };
  for (const auto& c : cases) {
    const std::vector<std::uint16_t> got = font.withComponents(c.asked);
    EXPECT_EQ(got.size(), c.size) << c.asked.size();
    for (std::size_t i = 0; i < c.asked.size(); ++i) EXPECT_EQ(got[i], c.asked[i]);
  }
  EXPECT_THROW(font.withComponents({0, 0xFFFF}), FontError);  // past the font's glyphs
}

// The subset's cmap: byte i is glyph i, each character its glyph.
TEST(SubsetCmap, BytesAndCharactersFindTheirGlyphs) {
  const struct {
    std::vector<std::pair<char32_t, std::uint16_t>> unicode;
    std::vector<std::pair<char32_t, std::uint16_t>> found;  // character, glyph
  } cases[] = {
      {{}, {{U'A', 0}}},
      {{{U'A', 1}}, {{U'A', 1}, {U'B', 0}}},
      {{{U'┼', 2}, {U'A', 1}}, {{U'A', 1}, {U'┼', 2}}},  // sorted
      {{{U'A', 1}, {U'A', 3}}, {{U'A', 1}}},              // the first glyph of a character
      {{{0, 4}, {0xFFFF, 5}, {0x1F600, 6}, {U'x', 7}}, {{U'x', 7}, {0x1F600, 0}}},  // outside format 4
  };
  for (const auto& c : cases) {
    const std::string cmap = sfnt::subsetCmap({0, 1, 2, 3, 4, 5, 6, 7}, c.unicode);
    // Read back through the font reader: a font of the cmap and tables
    // just large enough to be read.
    std::string head(54, '\0'), hhea(36, '\0'), maxp(6, '\0'), hmtx(4, '\0'), loca(36, '\0');
    head[18] = 0x08;  // 2048 units per em
    head[51] = 1;     // long locations
    hhea[35] = 1;     // one metric
    maxp[5] = 8;      // eight glyphs
    const TrueTypeFont font(sfnt::fontFile({{"cmap", cmap}, {"glyf", std::string(4, '\0')}, {"head", head}, {"hhea", hhea},
                                            {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}}));
    for (const auto& [character, glyph] : c.found) EXPECT_EQ(font.glyphOf(character), glyph) << static_cast<std::uint32_t>(character);
    EXPECT_EQ(static_cast<std::uint8_t>(cmap.at(20 + 6 + 3)), 3);  // format 0: byte 3 is glyph 3
  }
}

// A font whose only Unicode cmap is format 12, with groups of any 32-bit
// values: the reader takes the glyphs that are in the font and no others,
// without overflowing anything.
std::string format12Font(const std::vector<std::array<std::uint32_t, 3>>& groups) {
  std::string cmap;
  put16(cmap, 0);
  put16(cmap, 1);
  put16(cmap, 3);
  put16(cmap, 10);
  put32(cmap, 12);
  put16(cmap, 12);
  put16(cmap, 0);
  put32(cmap, static_cast<std::uint32_t>(16 + 12 * groups.size()));
  put32(cmap, 0);
  put32(cmap, static_cast<std::uint32_t>(groups.size()));
  for (const auto& g : groups)
    for (std::uint32_t v : g) put32(cmap, v);
  std::string head(54, '\0'), hhea(36, '\0'), maxp(6, '\0'), hmtx(4, '\0'), loca(44, '\0');
  head[18] = 0x08;
  head[51] = 1;
  hhea[35] = 1;
  maxp[5] = 10;  // ten glyphs
  return sfnt::fontFile({{"cmap", cmap}, {"glyf", std::string(4, '\0')}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
                         {"loca", loca}, {"maxp", maxp}});
}

TEST(TrueTypeFont, Format12GroupsOfAnyValues) {
  const struct {
    std::array<std::uint32_t, 3> group;  // first, last, glyph of first
    char32_t character;
    std::uint16_t glyph;
  } cases[] = {
      {{0x41, 0x5A, 3}, U'A', 3},
      {{0x41, 0x5A, 3}, U'C', 5},
      {{0x41, 0x5A, 3}, U'Z', 0},                          // 28: past the font's glyphs
      {{0x1F600, 0x1F601, 9}, 0x1F600, 9},                 // beyond the basic plane
      {{1, 2, 0x80000000u}, 1, 0},                         // the glyph's sign bit set
      {{0x80000001u, 0xFFFFFFFFu, 0}, 0x80000001u, 0},     // a first code past any character
      {{0xFFFFFFF0u, 0xFFFFFFFFu, 0x7FFFFFFFu}, 0xFFFFFFF5u, 0},
      {{0x10, 0x20, 0xFFFFFFFFu}, 0x15, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group[0]);
    const TrueTypeFont font(format12Font({c.group}));
    EXPECT_EQ(font.glyphOf(c.character), c.glyph);
  }
}

}  // namespace
}  // namespace korvale::pdf
