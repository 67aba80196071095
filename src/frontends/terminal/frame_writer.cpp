#include "frontends/terminal/frame_writer.h"

#include <utility>

namespace korvale {
namespace {

std::size_t index(int row, int column) { return static_cast<std::size_t>(row * kScreenColumns + column); }

std::string call(const std::function<std::string(int)>& f, int n) { return f ? f(n) : std::string(); }

std::string repeated(const std::string& s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

}  // namespace

FrameWriter::FrameWriter(TerminalControls controls, const GlyphTable& glyphs)
    : controls_(std::move(controls)), glyphs_(glyphs) {
  for (std::size_t a = 0; a < 256; ++a) {
    styles_[a] = cellStyle(static_cast<std::uint8_t>(a), controls_.colours);
    sameStyle_[a] = static_cast<std::uint8_t>(a);
    sameGlyph_[a] = static_cast<std::uint8_t>(a);
    for (std::size_t b = 0; b < a; ++b) {
      if (styles_[b] == styles_[a] && sameStyle_[a] == a) sameStyle_[a] = static_cast<std::uint8_t>(b);
      if (glyphs_[b].bytes == glyphs_[a].bytes && glyphs_[b].lineDrawing == glyphs_[a].lineDrawing &&
          sameGlyph_[a] == a)
        sameGlyph_[a] = static_cast<std::uint8_t>(b);
    }
  }
  forget();
}

void FrameWriter::forget() {
  shown_ = Shown{};
  shown_.cells.fill(kUnknown);
}

void FrameWriter::setTerminalSize(int rows, int columns) {
  largerThanScreen_ = rows > kScreenRows || columns > kScreenColumns;
  forget();
}

void FrameWriter::takeCells(const TextScreen& screen) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell& cell = screen.cell(r + 1, c + 1);
      wanted_[index(r, c)] = sameGlyph_[cell.ch] * 256 + sameStyle_[cell.attr];
    }
}

int FrameWriter::wanted(int row, int column) const { return wanted_[index(row, column)]; }

bool FrameWriter::isBlank(int cellValue) const {
  const Glyph& g = glyphs_[static_cast<std::size_t>(cellValue / 256)];
  return g.bytes == " " && !g.lineDrawing;
}

bool FrameWriter::penIs(const CellStyle& style) const {
  const Pen& pen = shown_.pen;
  if (!pen.known || pen.bold != style.bold || pen.blink != style.blink || pen.reverse != style.reverse) return false;
  return controls_.colours <= 0 || (pen.foreground == style.foreground && pen.background == style.background);
}

void FrameWriter::resetAttributes(std::string& out) {
  out += controls_.attributesOff;
  shown_.pen = Pen{};
  shown_.pen.known = true;
}

void FrameWriter::setStyle(const CellStyle& style, std::string& out) {
  if (penIs(style)) return;
  Pen& pen = shown_.pen;
  // Attributes are turned off only all together, colours with them.
  if (!pen.known || (pen.bold && !style.bold) || (pen.blink && !style.blink) || (pen.reverse && !style.reverse))
    resetAttributes(out);
  if (style.bold && !pen.bold) out += controls_.bold;
  if (style.blink && !pen.blink) out += controls_.blink;
  if (style.reverse && !pen.reverse) out += controls_.reverse;
  pen.bold = style.bold;
  pen.blink = style.blink;
  pen.reverse = style.reverse;
  if (controls_.colours > 0) {
    if (pen.foreground != style.foreground) out += controls_.foreground[static_cast<std::size_t>(style.foreground & 15)];
    if (pen.background != style.background) out += controls_.background[static_cast<std::size_t>(style.background & 15)];
    pen.foreground = style.foreground;
    pen.background = style.background;
  }
}

void FrameWriter::setLineDrawing(bool on, std::string& out) {
  int want = on ? 1 : 0;
  if (shown_.lineDrawing == want) return;
  out += on ? controls_.lineDrawingOn : controls_.lineDrawingOff;
  shown_.lineDrawing = want;
}

void FrameWriter::beginFullFrame(std::string& out) {
  shown_.cells.fill(kUnknown);
  if (controls_.clearScreen.empty()) {
    shown_.valid = true;  // every cell is written
    return;
  }
  setLineDrawing(false, out);
  if (controls_.backgroundColourErase && largerThanScreen_) {
    // The rest of a larger terminal stays as a DOS screen's normal blanks.
    std::size_t normal = sameStyle_[0x07];
    setStyle(styles_[normal], out);
    out += controls_.clearScreen;
    shown_.cells.fill(sameGlyph_[' '] * 256 + static_cast<int>(normal));
  } else if (controls_.backgroundColourErase) {
    // Clear in the style of the most frequent blank, which then costs nothing.
    std::array<int, 256> count{};
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c) {
        int v = wanted(r, c);
        if (isBlank(v) && !styles_[static_cast<std::size_t>(v % 256)].reverse) ++count[static_cast<std::size_t>(v % 256)];
      }
    std::size_t most = 0;
    for (std::size_t a = 1; a < 256; ++a)
      if (count[a] > count[most]) most = a;
    setStyle(styles_[most], out);
    out += controls_.clearScreen;
    if (count[most] > 0) shown_.cells.fill(sameGlyph_[' '] * 256 + static_cast<int>(most));
  } else {
    resetAttributes(out);
    out += controls_.clearScreen;
    // Cleared cells have the terminal's own colours: only a terminal without
    // colour shows them as the program's plain blanks.
    if (controls_.colours <= 0) shown_.cells.fill(sameGlyph_[' '] * 256 + sameStyle_[0x07]);
  }
  shown_.cursorRow = shown_.cursorColumn = 0;
  shown_.valid = true;
}

std::string FrameWriter::gapFill(int row, int fromColumn, int toColumn) const {
  std::string bytes;
  for (int c = fromColumn; c < toColumn; ++c) {
    int v = shown_.cells[index(row, c)];
    if (v == kUnknown || v != wanted(row, c)) return {};
    const Glyph& g = glyphs_[static_cast<std::size_t>(v / 256)];
    if (!penIs(styles_[static_cast<std::size_t>(v % 256)]) || (g.lineDrawing ? 1 : 0) != shown_.lineDrawing) return {};
    bytes += g.bytes;
  }
  return bytes;
}

void FrameWriter::moveCursor(int row, int column, std::string& out) {
  if (shown_.cursorRow == row && shown_.cursorColumn == column) return;
  if (!controls_.moveInAttributes && (shown_.pen.bold || shown_.pen.blink || shown_.pen.reverse)) resetAttributes(out);
  std::string best = controls_.moveTo(row, column);
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (shown_.cursorRow == row && shown_.cursorColumn != kUnknown) {
    int distance = column - shown_.cursorColumn;
    if (distance > 0) {
      consider(gapFill(row, shown_.cursorColumn, column));
      consider(call(controls_.moveRight, distance));
    } else {
      consider(call(controls_.moveLeft, -distance));
      if (-distance <= 8) consider(repeated(controls_.cursorLeftOne, -distance));
    }
    consider(call(controls_.moveToColumn, column));
    if (column == 0) consider(controls_.carriageReturn);
  } else if (shown_.cursorColumn == column && shown_.cursorRow != kUnknown) {
    consider(call(controls_.moveToRow, row));
  }
  out += best;
  shown_.cursorRow = row;
  shown_.cursorColumn = column;
}

void FrameWriter::writeCell(int row, int column, std::string& out) {
  int v = wanted(row, column);
  shown_.cells[index(row, column)] = v;
  bool lastCell = row == kScreenRows - 1 && column == kScreenColumns - 1;
  // Without a way to write it safely, the bottom right cell is left alone
  // rather than scrolling the whole screen up.
  if (lastCell && controls_.lastCellScrolls && controls_.autoMarginsOff.empty()) return;
  moveCursor(row, column, out);
  setStyle(styles_[static_cast<std::size_t>(v % 256)], out);
  const Glyph& g = glyphs_[static_cast<std::size_t>(v / 256)];
  setLineDrawing(g.lineDrawing, out);
  if (lastCell && controls_.lastCellScrolls) {
    out += controls_.autoMarginsOff + g.bytes + controls_.autoMarginsOn;
  } else {
    out += g.bytes;
  }
  ++shown_.cursorColumn;
  // Past the last column terminals differ on where the cursor is.
  if (shown_.cursorColumn >= kScreenColumns) shown_.cursorRow = shown_.cursorColumn = kUnknown;
}

bool FrameWriter::clearRestOfRow(int row, int column, std::string& out) {
  if (controls_.clearToLineEnd.empty()) return false;
  int first = wanted(row, column);
  const CellStyle& style = styles_[static_cast<std::size_t>(first % 256)];
  // Cleared cells take the background in force only on some terminals.
  if (!isBlank(first) || style.reverse || (!controls_.backgroundColourErase && controls_.colours > 0)) return false;
  int lastChange = column;
  for (int c = column; c < kScreenColumns; ++c) {
    int v = wanted(row, c);
    if (v != first) return false;
    if (shown_.cells[index(row, c)] != v) lastChange = c;
  }
  if (static_cast<int>(controls_.clearToLineEnd.size()) >= lastChange - column + 1) return false;
  moveCursor(row, column, out);
  setStyle(style, out);
  out += controls_.clearToLineEnd;
  for (int c = column; c < kScreenColumns; ++c) shown_.cells[index(row, c)] = first;
  return true;
}

std::string FrameWriter::writeChanges(const TextScreen& screen, bool fewCells) {
  std::string out;
  const int cursorCell = wanted(screen.row() - 1, screen.column() - 1);
  // A new screen is written in screen order, in one pass. A few changed cells
  // (typing, moving between fields) take three: pass 0 writes those in the
  // attributes already in force, pass 1 the others but those in the
  // attributes of the cell under the cursor, pass 2 the rest. The next key
  // most likely types at the cursor, and then needs no attribute change.
  for (int pass = fewCells ? 0 : 2; pass < 3; ++pass) {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        int v = wanted(r, c);
        if (shown_.cells[index(r, c)] == v) continue;
        if (pass == 0 && !penIs(styles_[static_cast<std::size_t>(v % 256)])) continue;
        if (pass == 1 && v % 256 == cursorCell % 256) continue;
        if (clearRestOfRow(r, c, out)) break;
        writeCell(r, c, out);
      }
    }
  }
  setLineDrawing(false, out);
  if (screen.cursorVisible()) {
    moveCursor(screen.row() - 1, screen.column() - 1, out);
    if (shown_.cursorShown != 1) {
      out += controls_.cursorShown;
      shown_.cursorShown = 1;
    }
  }
  return out;
}

std::string FrameWriter::update(const TextScreen& screen) {
  takeCells(screen);
  std::string out;
  if (!screen.cursorVisible() && shown_.cursorShown != 0) {
    out += controls_.cursorHidden;
    shown_.cursorShown = 0;
  }
  if (!shown_.valid) beginFullFrame(out);
  int changed = 0;
  for (std::size_t i = 0; i < wanted_.size(); ++i)
    if (shown_.cells[i] != wanted_[i]) ++changed;
  constexpr int kFewCells = 160;
  return out + writeChanges(screen, changed <= kFewCells);
}

std::string FrameWriter::message(std::string_view text) {
  std::string out;
  setLineDrawing(false, out);
  resetAttributes(out);
  out += controls_.clearScreen.empty() ? controls_.moveTo(0, 0) : controls_.clearScreen;
  out += text;
  out += controls_.cursorHidden;
  Pen pen = shown_.pen;
  forget();
  shown_.pen = pen;
  shown_.cursorShown = 0;
  return out;
}

}  // namespace korvale
