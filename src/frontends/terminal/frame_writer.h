#pragma once
// Turns the text screen into the bytes that bring a terminal from what it
// shows to what the screen holds: only the cells that changed, the shortest
// cursor moves, and attributes sent only when the next cell needs others.
// Attributes stay as the last cell left them between frames (restoring the
// terminal resets them), so a typed character costs a few bytes.
// Pure: it knows the terminal only by its control strings.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "frontends/terminal/cell_style.h"
#include "platform/text_screen.h"

namespace korvale {

// What the terminal understands. An empty string, or an empty result of a
// move function, means the terminal has no such control.
struct TerminalControls {
  int colours = 0;                     // 0: no colour, only bold, blink and reverse
  bool backgroundColourErase = false;  // clearing fills with the background in force
  bool moveInAttributes = true;        // the cursor may move while bold/blink/reverse are on
  bool lastCellScrolls = false;        // writing the bottom right cell scrolls the screen

  std::string clearScreen;  // also homes the cursor
  std::string clearToLineEnd;
  std::string attributesOff;  // also resets the colours
  std::string bold, blink, reverse;
  std::array<std::string, 16> foreground, background;  // by curses colour number
  std::string cursorHidden, cursorShown;
  std::string carriageReturn, cursorLeftOne;
  std::string lineDrawingOn, lineDrawingOff;
  std::string autoMarginsOff, autoMarginsOn;

  // Rows and columns count from 0 here, as the terminal does.
  std::function<std::string(int row, int column)> moveTo;  // required
  std::function<std::string(int column)> moveToColumn;
  std::function<std::string(int row)> moveToRow;
  std::function<std::string(int count)> moveRight, moveLeft;
};

// How a CP437 character is written: its bytes, and whether they are in the
// terminal's line-drawing character set.
struct Glyph {
  std::string bytes;
  bool lineDrawing = false;
};
using GlyphTable = std::array<Glyph, 256>;

class FrameWriter {
 public:
  FrameWriter(TerminalControls controls, const GlyphTable& glyphs);

  // The bytes that make the terminal show `screen`: cells, cursor place and
  // visibility. Empty when the terminal shows it already.
  std::string update(const TextScreen& screen);
  // The bytes that clear the terminal and show one line of plain ASCII text
  // at the top left, without a cursor. The next update draws everything.
  std::string message(std::string_view text);
  // The terminal shows something unknown now (continued after a stop, lent
  // to another program): the next update draws everything.
  void forget();
  // The terminal has this size now (at least 80x25 to show the screen); the
  // next update draws everything.
  void setTerminalSize(int rows, int columns);

 private:
  struct Pen {
    bool known = false;  // nothing is known about the attributes in force
    bool bold = false, blink = false, reverse = false;
    short foreground = -1, background = -1;  // -1: the terminal's own colour
  };
  static constexpr int kUnknown = -1;

  // What the writer knows of the terminal's state.
  struct Shown {
    // Per cell: glyph * 256 + attribute (both in their first form), or kUnknown.
    std::array<int, kScreenRows * kScreenColumns> cells{};
    bool valid = false;
    Pen pen;
    int lineDrawing = kUnknown;  // 0, 1
    int cursorRow = kUnknown, cursorColumn = kUnknown;
    int cursorShown = kUnknown;  // 0, 1
  };

  std::string writeChanges(const TextScreen& screen, bool fewCells);
  void takeCells(const TextScreen& screen);
  int wanted(int row, int column) const;
  bool isBlank(int cellValue) const;
  void beginFullFrame(std::string& out);
  bool clearRestOfRow(int row, int column, std::string& out);
  void moveCursor(int row, int column, std::string& out);
  std::string gapFill(int row, int fromColumn, int toColumn) const;
  void writeCell(int row, int column, std::string& out);
  void setStyle(const CellStyle& style, std::string& out);
  void setLineDrawing(bool on, std::string& out);
  void resetAttributes(std::string& out);
  bool penIs(const CellStyle& style) const;

  TerminalControls controls_;
  GlyphTable glyphs_;
  std::array<CellStyle, 256> styles_{};
  std::array<std::uint8_t, 256> sameGlyph_{};  // the first byte written the same way
  std::array<std::uint8_t, 256> sameStyle_{};  // the first attribute that looks the same

  Shown shown_;
  bool largerThanScreen_ = false;
  std::array<int, kScreenRows * kScreenColumns> wanted_{};  // the screen to show, in the same form
};

}  // namespace korvale
