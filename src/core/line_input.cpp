#include "core/line_input.h"

#include <algorithm>
#include <vector>

#include "core/numbers.h"

namespace korvale {

namespace {

// A typed character on the screen and the cell it was typed over, so that
// erasing it shows again what stood there (the drive text offered, say).
struct TypedCell {
  int row, column;
  Cell under;
};

// Where the character typed after `last` lands: the next column, or the start
// of the next row after column 80 (row 25 does not wrap).
TypedCell nextCell(const TypedCell& last) {
  if (last.column < kScreenColumns) return {last.row, last.column + 1, {}};
  if (last.row == kScreenRows) return last;
  return {std::min(last.row + 1, kTextAreaRows), 1, {}};
}

std::optional<std::string> readLineImpl(System& sys, const LineInputRules& rules, bool escapeCancels) {
  auto& screen = sys.io.screen;
  const TypedCell start{screen.row(), screen.column(), {}};
  std::string typed;
  std::vector<TypedCell> cells;  // one per typed character
  auto type = [&](char c) {
    TypedCell at = cells.empty() ? start : nextCell(cells.back());
    at.under = screen.cell(at.row, at.column);
    if (!cells.empty() && cells.back().row == kTextAreaRows && cells.back().column == kScreenColumns) {
      // The text area scrolls up under the line: so do the typed cells, and
      // the new row is blank.
      for (TypedCell& t : cells) --t.row;
      at.under = Cell{' ', makeAttribute(screen.foreground(), screen.background())};
    }
    screen.locate(at.row, at.column);
    screen.print(std::string(1, c));
    cells.push_back(at);
    typed += c;
  };
  auto eraseLast = [&] {
    if (typed.empty()) return;
    typed.pop_back();
    const TypedCell last = cells.back();
    cells.pop_back();
    if (last.row < 1) return;  // scrolled off the screen
    const int offset = (last.row - 1) * kBytesPerRow + 2 * (last.column - 1);
    screen.setBytes(offset, std::string{static_cast<char>(last.under.ch), static_cast<char>(last.under.attr)});
    screen.locate(last.row, last.column);
  };
  for (;;) {
    KeyInput in = sys.io.keyboard.poll();
    if (in.chars.empty()) continue;
    if (in.chars.size() == 2 && in.chars[0] == '\0') {
      if (rules.leftArrowErases && static_cast<std::uint8_t>(in.chars[1]) == scan::kLeft) eraseLast();
      continue;  // other keys without a character do nothing here
    }
    char c = in.chars[0];
    if (c == '\r') return typed;
    if (c == '\b') {
      eraseLast();
    } else if (c == '\x1b') {
      if (escapeCancels && typed.empty()) return std::nullopt;
      if (rules.escapeClears)
        while (!typed.empty()) eraseLast();
    } else if (static_cast<unsigned char>(c) >= 32 && typed.size() < rules.maxLength) {
      type(c);
    }
  }
}

}  // namespace

std::string readLine(System& sys, const LineInputRules& rules) { return *readLineImpl(sys, rules, false); }

std::optional<std::string> readLineOrCancel(System& sys, const LineInputRules& rules) {
  return readLineImpl(sys, rules, true);
}

double numberReply(const std::string& line) { return leadingNumber(line); }

std::string textReply(const std::string& line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return {};
  if (line[i] == '"') {
    std::size_t end = line.find('"', i + 1);
    return line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  return line.substr(i, line.find(',', i) == std::string::npos ? std::string::npos : line.find(',', i) - i);
}

}  // namespace korvale
