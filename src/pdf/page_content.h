#pragma once
// The content stream of one printed page, step by step: each printed line
// one text run of its CP437 bytes, and the pieces of its box characters,
// joined along the line and down the columns, one filled path a page.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/printer_pdf.h"

namespace korvale::pdf {

inline constexpr int kColumns = 80;

// One printed line: 80 cells, each a CP437 byte (0: nothing printed).
using Row = std::array<std::uint8_t, kColumns>;

inline bool blankCell(std::uint8_t b) { return b == 0 || b == ' '; }

void appendInt(std::string& out, long long n);
// A number as PDF content writes it: up to 3 decimals (or as many as
// asked), no trailing zeros.
void appendNumber(std::string& out, double value, int decimals = 3);

// Where the text of a page goes.
struct PageLayout {
  std::vector<std::string> columnAt;  // "1 0 0 1 X " of each column
  std::vector<std::string> rowAt;     // "Y Tm (" of each row
  std::int32_t advance = 0;           // a cell's width [font units]
  std::int32_t lineUnits = 0;         // a line's height [font units]
  double longestGap = 0;              // [font units] a wider gap starts a new run at its column
};

// Appends the text of line `row` (nothing when it is blank): one run from
// its first to its last printed cell, blanks included, each code it shows
// marked in `used`.
void appendTextRun(std::string& content, const Row& line, std::size_t row, const PageLayout& layout,
                   std::array<bool, 256>& used);

// Adds the rectangles of line `row`'s box characters to `rects`, in font
// units from the first row's baseline; a piece that continues one of the
// cell before (a rule) lengthens it instead.
void addRowRectangles(const Row& line, std::size_t row, const PrintoutFont& font, std::int32_t lineUnits,
                      std::vector<FontRect>& rects);

// Pieces one above the other, of the same columns and touching, become one.
// The order of `rects` changes.
void joinColumns(std::vector<FontRect>& rects);

// Each rectangle as "x y w h re" on a line of its own.
void appendRectangles(std::string& content, const std::vector<FontRect>& rects);

}  // namespace korvale::pdf
