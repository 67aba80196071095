#pragma once
// The 80x25 colour text screen as an in-memory grid of (CP437 character,
// attribute) cells. It does no I/O: a renderer shows it when the program
// waits. Rows and columns count from 1; rows 1-24 are the text area that
// scrolls, row 25 is the soft-key row.
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kTextAreaRows = 24;
inline constexpr int kBytesPerRow = 2 * kScreenColumns;
inline constexpr int kScreenBytes = kBytesPerRow * kScreenRows;

// The soft-key row: key k (1-10) shows its number at column 8k-7 and its
// six-character label after it; the blank column after each label is no key.
inline constexpr int softKeyColumn(int key) { return 8 * key - 7; }
// The soft key (1-10) whose number or label stands at `column` of row 25.
std::optional<int> softKeyAtColumn(int column);

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

// Attribute byte: background * 16 + foreground, plus 128 when blinking.
// Foregrounds 16-31 are the blinking forms of 0-15.
std::uint8_t makeAttribute(int foreground, int background);

class TextScreen {
 public:
  TextScreen();

  // Colours of the text printed from now on.
  void setColours(int foreground, int background);
  void setForeground(int foreground);
  void setBackground(int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Cursor.
  void locate(int row, int column);
  int row() const { return row_; }
  int column() const { return column_ > kScreenColumns ? kScreenColumns : column_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }

  // Prints CP437 text at the cursor in the current colours. Text past column
  // 80 wraps to the next row; a new row below row 24 scrolls rows 1-24 up.
  void print(std::string_view text);
  // Prints at a position: locate, then print.
  void printAt(int row, int column, std::string_view text);
  // Ends the line: the cursor goes to column 1 of the next row.
  void newLine();
  // Moves to the start of the next print zone of 14 columns (a new row after
  // the last zone).
  void nextZone();
  // Blanks the text area (and row 25 when the soft-key row is hidden) in the
  // current colours and homes the cursor.
  void clear();

  // Read-back.
  const Cell& cell(int row, int column) const;
  std::uint8_t charAt(int row, int column) const { return cell(row, column).ch; }
  std::uint8_t attrAt(int row, int column) const { return cell(row, column).attr; }
  // The characters of a row (CP437), or a part of it.
  std::string rowText(int row, int fromColumn = 1, int toColumn = kScreenColumns) const;
  // The whole screen as UTF-8 text, one line per row.
  std::string toUtf8() const;

  // Raw access as character/attribute byte pairs, 160 bytes per row.
  std::string bytes(int offset, int length) const;
  void setBytes(int offset, std::string_view data);

  // Soft-key row: key k shows its number (1-9, 0 for key 10) in the current
  // colours, then six label characters with the colours swapped, then a blank.
  void showSoftKeys(const std::array<std::string, 10>& labels);
  void hideSoftKeys();
  bool softKeysShown() const { return softKeysShown_; }
  // The soft key shown at a cell (row 25 while the soft keys are shown),
  // which a click there types as its function key would; none elsewhere.
  std::optional<int> softKeyAt(int row, int column) const;

  // Counts every change, so a renderer can tell whether to redraw.
  std::uint64_t version() const { return version_; }

 private:
  Cell& at(int row, int column);
  void putChar(std::uint8_t ch);
  void scrollTextArea();

  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;  // 81 means "past the last column": the next character wraps
  bool cursorVisible_ = true;
  bool softKeysShown_ = false;
  std::uint64_t version_ = 0;
};

}  // namespace korvale
