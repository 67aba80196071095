#include "pdf/page_content.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <tuple>

namespace korvale::pdf {

void appendInt(std::string& out, long long n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void appendNumber(std::string& out, double value, int decimals) {
  char digits[48];
  const char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  out += text == "-0" ? std::string_view("0") : text;
}

void appendTextRun(std::string& content, const Row& line, std::size_t row, const PageLayout& layout,
                   std::array<bool, 256>& used) {
  std::size_t first = 0, end = line.size();
  while (first < end && blankCell(line[first])) ++first;
  while (end > first && blankCell(line[end - 1])) --end;
  if (first == end) return;
  const std::string& rowText = layout.rowAt[std::min(row, layout.rowAt.size() - 1)];
  content += layout.columnAt[first];
  content += rowText;
  std::size_t gap = 0;
  for (std::size_t c = first; c < end; ++c) {
    const std::uint8_t b = line[c];
    if (blankCell(b)) {
      ++gap;
      continue;
    }
    if (static_cast<double>(gap * static_cast<std::size_t>(layout.advance)) > layout.longestGap) {
      content += ") Tj\n";
      content += layout.columnAt[c];
      content += rowText;
    } else if (gap > 0) {
      content.append(gap, ' ');
      used[' '] = true;
    }
    gap = 0;
    used[b] = true;
    if (b == '(' || b == ')' || b == '\\') content += '\\';
    content += static_cast<char>(b);
  }
  content += ") Tj\n";
}

void addRowRectangles(const Row& line, std::size_t row, const PrintoutFont& font, std::int32_t lineUnits,
                      std::vector<FontRect>& rects) {
  const std::int32_t advance = font.advance(), y = -static_cast<std::int32_t>(row) * lineUnits;
  std::vector<std::size_t> touched, touching;  // pieces of the cell before, of this one
  std::size_t lastDrawn = kColumns;            // the last cell drawn as rectangles
  for (std::size_t c = 0; c < line.size(); ++c) {
    const std::vector<FontRect>& pieces = font.drawnAs(line[c]);
    if (blankCell(line[c]) || pieces.empty()) continue;
    touching.swap(touched);
    touched.clear();
    if (c != lastDrawn + 1) touching.clear();
    const std::int32_t x = static_cast<std::int32_t>(c) * advance;
    for (const FontRect& box : pieces) {
      const FontRect piece{x + box.x0, y + box.y0, x + box.x1, y + box.y1};
      auto same = std::find_if(touching.begin(), touching.end(), [&](std::size_t i) {
        return rects[i].y0 == piece.y0 && rects[i].y1 == piece.y1 && piece.x0 <= rects[i].x1;
      });
      if (same != touching.end()) {
        rects[*same].x1 = std::max(rects[*same].x1, piece.x1);
        touched.push_back(*same);
      } else {
        touched.push_back(rects.size());
        rects.push_back(piece);
      }
    }
    lastDrawn = c;
  }
}

void joinColumns(std::vector<FontRect>& rects) {
  if (rects.empty()) return;
  std::sort(rects.begin(), rects.end(),
            [](const FontRect& a, const FontRect& b) { return std::tie(a.x0, a.x1, a.y0) < std::tie(b.x0, b.x1, b.y0); });
  std::size_t kept = 0;
  for (std::size_t i = 1; i < rects.size(); ++i) {
    FontRect& last = rects[kept];
    if (rects[i].x0 == last.x0 && rects[i].x1 == last.x1 && rects[i].y0 <= last.y1) {
      last.y1 = std::max(last.y1, rects[i].y1);
    } else {
      rects[++kept] = rects[i];
    }
  }
  rects.resize(kept + 1);
}

void appendRectangles(std::string& content, const std::vector<FontRect>& rects) {
  for (const FontRect& box : rects) {
    appendInt(content, box.x0);
    content += ' ';
    appendInt(content, box.y0);
    content += ' ';
    appendInt(content, box.x1 - box.x0);
    content += ' ';
    appendInt(content, box.y1 - box.y0);
    content += " re\n";
  }
}

}  // namespace korvale::pdf
