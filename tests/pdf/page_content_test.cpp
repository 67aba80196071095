// The steps of a page's content stream: text runs, box pieces along a line,
// pieces joined down the columns, the path.
#include "pdf/page_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvale::pdf {
namespace {

Row rowOf(const std::string& text) {
  Row row{};
  for (std::size_t i = 0; i < text.size() && i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(text[i]);
  return row;
}

// Columns as "cN " and rows as "rN (", so that a run shows where it starts.
PageLayout namedLayout() {
  PageLayout layout;
  for (int c = 0; c < kColumns; ++c) layout.columnAt.push_back("c" + std::to_string(c) + " ");
  for (int r = 0; r < 3; ++r) layout.rowAt.push_back("r" + std::to_string(r) + " (");
  layout.advance = 100;
  layout.lineUnits = 200;
  layout.longestGap = 1000;  // ten cells
  return layout;
}

TEST(PageContent, EachLineIsOneRunUnlessAGapIsLong) {
  const struct {
    std::string line;
    std::size_t row;
    std::string content;
  } cases[] = {
      {"", 0, ""},
      {"      ", 0, ""},
      {"AB", 0, "c0 r0 (AB) Tj\n"},
      {"   A B  ", 1, "c3 r1 (A B) Tj\n"},
      {"A" + std::string(10, ' ') + "B", 0, "c0 r0 (A          B) Tj\n"},        // ten blanks: one run
      {"A" + std::string(11, ' ') + "B", 0, "c0 r0 (A) Tj\nc12 r0 (B) Tj\n"},  // eleven: a new run
      {"(a) \\", 2, "c0 r2 (\\(a\\) \\\\) Tj\n"},
      {"X", 7, "c0 r2 (X) Tj\n"},  // past the last row: the last row's place
  };
  const PageLayout layout = namedLayout();
  for (const auto& c : cases) {
    std::string content;
    std::array<bool, 256> used{};
    appendTextRun(content, rowOf(c.line), c.row, layout, used);
    EXPECT_EQ(content, c.content) << c.line;
    for (char ch : c.line) {
      if (ch != ' ') {
        EXPECT_TRUE(used[static_cast<std::uint8_t>(ch)]) << c.line;
      }
    }
  }
  // A line with cells never printed (0) between its words.
  Row sparse{};
  sparse[2] = 'A';
  sparse[4] = 'B';
  std::string content;
  std::array<bool, 256> used{};
  appendTextRun(content, sparse, 0, layout, used);
  EXPECT_EQ(content, "c2 r0 (A B) Tj\n");
  EXPECT_TRUE(used[' ']);
}

TEST(PageContent, PiecesOneAboveTheOtherJoin) {
  const struct {
    std::vector<FontRect> rects;
    std::vector<FontRect> joined;
  } cases[] = {
      {{}, {}},
      {{{0, 0, 10, 5}}, {{0, 0, 10, 5}}},
      {{{0, 5, 10, 9}, {0, 0, 10, 5}}, {{0, 0, 10, 9}}},                     // touching
      {{{0, 0, 10, 5}, {0, 4, 10, 9}}, {{0, 0, 10, 9}}},                     // overlapping
      {{{0, 0, 10, 5}, {0, 6, 10, 9}}, {{0, 0, 10, 5}, {0, 6, 10, 9}}},      // a gap
      {{{0, 0, 10, 5}, {1, 5, 10, 9}}, {{0, 0, 10, 5}, {1, 5, 10, 9}}},      // other columns
      {{{0, 0, 10, 2}, {0, 2, 10, 4}, {0, 4, 10, 6}}, {{0, 0, 10, 6}}},
  };
  for (const auto& c : cases) {
    std::vector<FontRect> rects = c.rects;
    joinColumns(rects);
    ASSERT_EQ(rects.size(), c.joined.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].x0, c.joined[i].x0);
      EXPECT_EQ(rects[i].y0, c.joined[i].y0);
      EXPECT_EQ(rects[i].x1, c.joined[i].x1);
      EXPECT_EQ(rects[i].y1, c.joined[i].y1);
    }
  }
  std::string path;
  appendRectangles(path, {{1, -2, 4, 6}, {0, 0, 10, 1}});
  EXPECT_EQ(path, "1 -2 3 8 re\n0 0 10 1 re\n");
}

TEST(PageContent, ARuleAlongALineIsOnePiece) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) GTEST_SKIP() << "DejaVu Sans Mono (fonts-dejavu-core) is not installed";
  const PrintoutFont font(bytes);
  const struct {
    std::string line;
    std::size_t pieces;
  } cases[] = {
      {"", 0},
      {"ABC", 0},                          // letters are glyphs
      {"\xC4", 1},                         // ─
      {std::string(70, '\xC4'), 1},        // a rule: one piece
      {"\xC4\xC4 \xC4\xC4", 2},            // a blank between: two
      {"\xC4" "A\xC4", 2},                 // a letter between: two
      {"\xDF\xDF\xDF", 1},                 // ▀▀▀
      {"\xC4\xC5\xC4", 2},                 // ─┼─: the rule through, and the bar down
  };
  for (const auto& c : cases) {
    std::vector<FontRect> rects;
    addRowRectangles(rowOf(c.line), 1, font, 2384, rects);
    EXPECT_EQ(rects.size(), c.pieces) << c.line.size();
    for (const FontRect& r : rects) {
      EXPECT_LT(r.x0, r.x1);
      EXPECT_LE(r.y1, 2384) << "on the second row, below the first";
    }
  }
}

}  // namespace
}  // namespace korvale::pdf
