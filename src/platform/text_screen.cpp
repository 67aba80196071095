#include "platform/text_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace korvale {

std::uint8_t makeAttribute(int foreground, int background) {
  // Foreground 20 on background 1 gives 16 + 4 + 128 = 148: bit 4 of the foreground moves up to
  // bit 7.
  int blink = (foreground & 16) ? 128 : 0;
  return static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15) | blink);
}

TextScreen::TextScreen() { cells_.fill(Cell{}); }

void TextScreen::setColours(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 7;
}
void TextScreen::setForeground(int foreground) { foreground_ = foreground & 31; }
void TextScreen::setBackground(int background) { background_ = background & 7; }

void TextScreen::locate(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
  ++version_;
}

// Does no clamping, unlike cell: the row must be 1 to 25 and the column 1 to 80.
Cell& TextScreen::at(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

const Cell& TextScreen::cell(int row, int column) const {
  row = std::clamp(row, 1, kScreenRows);
  column = std::clamp(column, 1, kScreenColumns);
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

void TextScreen::scrollTextArea() {
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  // Row 25 lies outside both.
  std::copy(cells_.begin() + kScreenColumns, cells_.begin() + kTextAreaRows * kScreenColumns,
            cells_.begin());
  Cell blank{' ', makeAttribute(foreground_, background_)};
  std::fill(cells_.begin() + (kTextAreaRows - 1) * kScreenColumns,
            cells_.begin() + kTextAreaRows * kScreenColumns, blank);
}

void TextScreen::newLine() {
  column_ = 1;
  if (row_ >= kScreenRows) return;  // the soft-key row never scrolls
  if (row_ == kTextAreaRows) {
    scrollTextArea();
  } else {
    ++row_;
  }
  ++version_;
}

void TextScreen::putChar(std::uint8_t ch) {
  // The wrap waits for the next character, so filling column 80 of row 24 does not scroll yet. On
  // row 25 further characters overwrite column 80.
  if (column_ > kScreenColumns) {
    if (row_ == kScreenRows) {
      column_ = kScreenColumns;  // row 25 holds one line and does not wrap
    } else {
      newLine();
    }
  }
  at(row_, column_) = Cell{ch, makeAttribute(foreground_, background_)};
  ++column_;
}

void TextScreen::print(std::string_view text) {
  for (char c : text) putChar(static_cast<std::uint8_t>(c));
  ++version_;
}

void TextScreen::printAt(int row, int column, std::string_view text) {
  locate(row, column);
  print(text);
}

void TextScreen::nextZone() {
  // Zones start at columns 1, 15, 29, 43, 57 and 71. From column 14 this gives 15; from 71 or
  // later it gives 85, which starts a new row.
  int next = ((column_ - 1) / 14 + 1) * 14 + 1;
  if (next > kScreenColumns) {
    newLine();
  } else {
    column_ = next;
  }
  ++version_;
}

void TextScreen::clear() {
  Cell blank{' ', makeAttribute(foreground_, background_)};
  int rows = softKeysShown_ ? kTextAreaRows : kScreenRows;
  std::fill(cells_.begin(), cells_.begin() + rows * kScreenColumns, blank);
  row_ = 1;
  column_ = 1;
  ++version_;
}

std::string TextScreen::rowText(int row, int fromColumn, int toColumn) const {
  std::string out;
  for (int c = fromColumn; c <= toColumn; ++c) out += static_cast<char>(cell(row, c).ch);
  return out;
}

std::string TextScreen::toUtf8() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    out += cp437ToUtf8(rowText(r), true);
    out += '\n';
  }
  return out;
}

std::string TextScreen::bytes(int offset, int length) const {
  std::string out;
  // Even offsets are characters and odd ones attributes, so offset 161 is the attribute of row 2,
  // column 1. A range running past the end comes back shorter.
  for (int i = 0; i < length && offset + i < kScreenBytes; ++i) {
    const Cell& c = cells_[static_cast<std::size_t>((offset + i) / 2)];
    out += static_cast<char>(((offset + i) % 2 == 0) ? c.ch : c.attr);
  }
  return out;
}

void TextScreen::setBytes(int offset, std::string_view data) {
  for (std::size_t i = 0; i < data.size() && offset + static_cast<int>(i) < kScreenBytes; ++i) {
    int pos = offset + static_cast<int>(i);
    if (pos < 0) continue;
    Cell& c = cells_[static_cast<std::size_t>(pos / 2)];
    (pos % 2 == 0 ? c.ch : c.attr) = static_cast<std::uint8_t>(data[i]);
  }
  ++version_;
}

void TextScreen::showSoftKeys(const std::array<std::string, 10>& labels) {
  std::uint8_t numberAttr = makeAttribute(foreground_, background_);
  std::uint8_t labelAttr = makeAttribute(background_, foreground_ & 7);
  for (int k = 1; k <= 10; ++k) {
    int col = softKeyColumn(k);
    at(kScreenRows, col) = Cell{static_cast<std::uint8_t>('0' + k % 10), numberAttr};
    std::string label = labels[static_cast<std::size_t>(k - 1)];
    label.resize(6, ' ');
    for (int i = 0; i < 6; ++i)
      at(kScreenRows, col + 1 + i) = Cell{static_cast<std::uint8_t>(label[static_cast<std::size_t>(i)]), labelAttr};
    at(kScreenRows, col + 7) = Cell{' ', numberAttr};
  }
  softKeysShown_ = true;
  ++version_;
}

void TextScreen::hideSoftKeys() {
  for (int c = 1; c <= kScreenColumns; ++c) at(kScreenRows, c) = Cell{' ', 0x07};
  softKeysShown_ = false;
  ++version_;
}

std::optional<int> TextScreen::softKeyAt(int row, int column) const {
  if (row != kScreenRows || !softKeysShown_) return std::nullopt;
  return softKeyAtColumn(column);
}

std::optional<int> softKeyAtColumn(int column) {
  if (column < 1 || column > kScreenColumns) return std::nullopt;
  const int key = (column - 1) / 8 + 1;
  // The blank after the label.
  if (column > softKeyColumn(key) + 6) return std::nullopt;
  return key;
}

}  // namespace korvale
