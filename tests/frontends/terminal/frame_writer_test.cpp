#include "frontends/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

using namespace korvale;

namespace {

std::string csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// The controls of an xterm-like terminal; the variants below take some away.
TerminalControls ansiControls(int colours, bool bce) {
  TerminalControls c;
  c.colours = colours;
  c.backgroundColourErase = bce;
  c.clearScreen = "\x1b[H\x1b[2J";
  c.clearToLineEnd = "\x1b[K";
  c.attributesOff = "\x1b[m";
  c.bold = "\x1b[1m";
  c.blink = "\x1b[5m";
  c.reverse = "\x1b[7m";
  for (int n = 0; n < 16 && n < colours; ++n) {
    auto i = static_cast<std::size_t>(n);
    c.foreground[i] = n < 8 ? csi(30 + n, 'm') : csi(90 + n - 8, 'm');
    c.background[i] = n < 8 ? csi(40 + n, 'm') : csi(100 + n - 8, 'm');
  }
  c.cursorHidden = "\x1b[?25l";
  c.cursorShown = "\x1b[?25h";
  c.carriageReturn = "\r";
  c.cursorLeftOne = "\b";
  c.autoMarginsOff = "\x1b[?7l";
  c.autoMarginsOn = "\x1b[?7h";
  c.moveTo = [](int r, int col) { return "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "H"; };
  c.moveToColumn = [](int col) { return csi(col + 1, 'G'); };
  c.moveToRow = [](int r) { return csi(r + 1, 'd'); };
  c.moveRight = [](int n) { return csi(n, 'C'); };
  c.moveLeft = [](int n) { return csi(n, 'D'); };
  return c;
}

GlyphTable utf8Glyphs() {
  GlyphTable g;
  for (std::size_t b = 0; b < 256; ++b) g[b].bytes = utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(b), true));
  return g;
}

// Without UTF-8: ASCII as it is, the single and double lines from the
// line-drawing set, everything else '?'.
GlyphTable lineDrawingGlyphs() {
  GlyphTable g;
  for (std::size_t b = 0; b < 256; ++b) g[b].bytes = b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "?";
  for (std::uint8_t b : {0xC4, 0xCD}) g[b] = Glyph{"q", true};
  for (std::uint8_t b : {0xB3, 0xBA}) g[b] = Glyph{"x", true};
  g[0xC9] = Glyph{"l", true};
  return g;
}

// A small terminal that understands exactly the controls above, with
// automatic margins (the cursor waits at the last column until the next
// character) and, if told, background colour erase. A terminal that cannot
// move the cursor safely while bold, blink or reverse are on (no `msgr`)
// smears them: the attributes in force are then unknown, modelled as
// reverse video turning over, and the move is reported.
class Emulator {
 public:
  struct Cell {
    std::string glyph = " ";
    bool lineDrawing = false;
    int foreground = -1, background = -1;  // -1: the terminal's own colours
    bool bold = false, blink = false, reverse = false;
  };

  Emulator(bool bce, bool wrapsAtOnce, bool movesInAttributes = true)
      : bce_(bce), wrapsAtOnce_(wrapsAtOnce), movesInAttributes_(movesInAttributes) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      char b = bytes[i];
      if (b == '\x1b') {
        i = control(bytes, i);
      } else if (b == '\b') {
        moving();
        if (column_ > 0) --column_;
        pendingWrap_ = false;
        ++i;
      } else if (b == '\r') {
        moving();
        column_ = 0;
        pendingWrap_ = false;
        ++i;
      } else {
        auto lead = static_cast<unsigned char>(b);
        std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        put(bytes.substr(i, n));
        i += n;
      }
    }
  }

  const Cell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * 80 + column)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorShown() const { return cursorShown_; }
  int scrolls() const { return scrolls_; }
  int charactersWritten() const { return written_; }
  // Something else wrote over the screen.
  void scribble() {
    for (Cell& c : cells_) c = Cell{"#", false, 2, 5, true, false, false};
    pen_ = Cell{};
  }

 private:
  void moving() {
    if (movesInAttributes_ || !(pen_.bold || pen_.blink || pen_.reverse)) return;
    ADD_FAILURE() << "the cursor moved with bold, blink or reverse on";
    pen_.reverse = !pen_.reverse;
  }

  void put(const std::string& glyph) {
    ++written_;
    if (pendingWrap_) {
      pendingWrap_ = false;
      column_ = 0;
      newLine();
    }
    Cell c = pen_;
    c.glyph = glyph;
    c.lineDrawing = lineDrawing_;
    cells_[static_cast<std::size_t>(row_ * 80 + column_)] = c;
    if (column_ < 79) {
      ++column_;
    } else if (margins_ && wrapsAtOnce_) {
      column_ = 0;
      newLine();
    } else if (margins_) {
      pendingWrap_ = true;
    }
  }

  void newLine() {
    if (row_ < 24) {
      ++row_;
      return;
    }
    ++scrolls_;
    for (std::size_t i = 0; i + 80 < cells_.size(); ++i) cells_[i] = cells_[i + 80];
    for (std::size_t i = cells_.size() - 80; i < cells_.size(); ++i) cells_[i] = erased();
  }

  Cell erased() const {
    Cell c;
    if (bce_) c.background = pen_.background;
    return c;
  }

  std::size_t control(const std::string& b, std::size_t i) {
    if (b.compare(i, 3, "\x1b(0") == 0) {
      lineDrawing_ = true;
      return i + 3;
    }
    if (b.compare(i, 3, "\x1b(B") == 0) {
      lineDrawing_ = false;
      return i + 3;
    }
    EXPECT_EQ(b[i + 1], '[') << "unknown control at " << i;
    std::size_t j = i + 2;
    bool priv = b[j] == '?';
    if (priv) ++j;
    std::vector<int> p;
    std::string number;
    while (j < b.size() && (std::isdigit(static_cast<unsigned char>(b[j])) || b[j] == ';')) {
      if (b[j] == ';') {
        p.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += b[j];
      }
      ++j;
    }
    p.push_back(number.empty() ? 0 : std::stoi(number));
    char final = b[j];
    auto arg = [&](std::size_t k, int dflt) { return k < p.size() && p[k] != 0 ? p[k] : dflt; };
    pendingWrap_ = pendingWrap_ && final == 'm';
    if (!priv && std::string_view("HGdCD").find(final) != std::string_view::npos) moving();
    if (priv) {
      if (p[0] == 25) cursorShown_ = final == 'h';
      if (p[0] == 7) margins_ = final == 'h';
    } else if (final == 'H') {
      row_ = arg(0, 1) - 1;
      column_ = arg(1, 1) - 1;
    } else if (final == 'G') {
      column_ = arg(0, 1) - 1;
    } else if (final == 'd') {
      row_ = arg(0, 1) - 1;
    } else if (final == 'C') {
      column_ = std::min(79, column_ + arg(0, 1));
    } else if (final == 'D') {
      column_ = std::max(0, column_ - arg(0, 1));
    } else if (final == 'J') {
      EXPECT_EQ(p[0], 2);
      for (Cell& c : cells_) c = erased();
    } else if (final == 'K') {
      for (int c = column_; c < 80; ++c) cells_[static_cast<std::size_t>(row_ * 80 + c)] = erased();
    } else if (final == 'm') {
      for (int v : p) {
        if (v == 0) pen_ = Cell{};
        else if (v == 1) pen_.bold = true;
        else if (v == 5) pen_.blink = true;
        else if (v == 7) pen_.reverse = true;
        else if (v >= 30 && v <= 37) pen_.foreground = v - 30;
        else if (v >= 40 && v <= 47) pen_.background = v - 40;
        else if (v >= 90 && v <= 97) pen_.foreground = v - 90 + 8;
        else if (v >= 100 && v <= 107) pen_.background = v - 100 + 8;
        else ADD_FAILURE() << "unknown attribute " << v;
      }
    } else {
      ADD_FAILURE() << "unknown control final " << final;
    }
    EXPECT_TRUE(row_ >= 0 && row_ < 25 && column_ >= 0 && column_ < 80) << row_ << "," << column_;
    return j + 1;
  }

  bool bce_;
  bool wrapsAtOnce_;
  bool movesInAttributes_;
  std::vector<Cell> cells_ = std::vector<Cell>(25 * 80);
  Cell pen_;
  bool lineDrawing_ = false;
  bool margins_ = true;
  bool pendingWrap_ = false;
  bool cursorShown_ = true;
  int row_ = 0, column_ = 0;
  int scrolls_ = 0;
  int written_ = 0;
};

struct Terminal {
  std::string name;
  TerminalControls controls;
  GlyphTable glyphs;
  bool bce;
  bool wrapsAtOnce = false;  // automatic margins without the wait at the last column
};

std::vector<Terminal> terminals() {
  std::vector<Terminal> out;
  out.push_back({"16 colours, background colour erase", ansiControls(16, true), utf8Glyphs(), true});
  TerminalControls screenLike = ansiControls(8, false);
  screenLike.moveToColumn = nullptr;  // no column or row address
  screenLike.moveToRow = nullptr;
  out.push_back({"8 colours, no background colour erase", screenLike, utf8Glyphs(), false});
  out.push_back({"no colour", ansiControls(0, false), utf8Glyphs(), false});
  TerminalControls lines = ansiControls(8, true);
  lines.lineDrawingOn = "\x1b(0";
  lines.lineDrawingOff = "\x1b(B";
  out.push_back({"line-drawing set", lines, lineDrawingGlyphs(), true});
  TerminalControls noMsgr = ansiControls(0, true);
  noMsgr.moveInAttributes = false;
  noMsgr.clearToLineEnd.clear();
  out.push_back({"no moves in attributes, no clear to line end", noMsgr, utf8Glyphs(), true});
  TerminalControls colourNoMsgr = ansiControls(8, false);
  colourNoMsgr.moveInAttributes = false;
  colourNoMsgr.lineDrawingOn = "\x1b(0";
  colourNoMsgr.lineDrawingOff = "\x1b(B";
  out.push_back({"8 colours, no moves in attributes, line-drawing set", colourNoMsgr, lineDrawingGlyphs(), false});
  TerminalControls wraps = ansiControls(16, true);
  wraps.lastCellScrolls = true;
  out.push_back({"wraps at the last column", wraps, utf8Glyphs(), true, true});
  return out;
}

// How a cell looks: a blank shows only its background (or reverse video).
bool looksSame(const Emulator::Cell& a, const Emulator::Cell& b, bool colour) {
  if (a.glyph != b.glyph || a.lineDrawing != b.lineDrawing || a.reverse != b.reverse) return false;
  bool blank = a.glyph == " " && !a.lineDrawing;
  if (colour && (a.background != b.background || (!blank && a.foreground != b.foreground))) return false;
  return blank || (a.bold == b.bold && a.blink == b.blink);
}

std::string looks(const Emulator::Cell& c, bool colour) {
  bool blank = c.glyph == " " && !c.lineDrawing;
  int fg = c.reverse ? c.background : c.foreground;
  int bg = c.reverse ? c.foreground : c.background;
  std::string s = c.glyph + (c.lineDrawing ? "/line" : "");
  if (colour) s += " bg" + std::to_string(bg);
  if (!colour && c.reverse) s += " reverse";
  if (!blank) {
    if (colour) s += " fg" + std::to_string(fg);
    if (c.bold) s += " bold";
    if (c.blink) s += " blink";
  }
  return s;
}

Emulator::Cell expectedCell(const Terminal& t, const Cell& cell) {
  static thread_local std::array<CellStyle, 256> styles;
  static thread_local int stylesFor = -1;
  if (stylesFor != t.controls.colours) {
    for (std::size_t a = 0; a < 256; ++a) styles[a] = cellStyle(static_cast<std::uint8_t>(a), t.controls.colours);
    stylesFor = t.controls.colours;
  }
  const CellStyle& style = styles[cell.attr];
  Emulator::Cell e;
  e.glyph = t.glyphs[cell.ch].bytes;
  e.lineDrawing = t.glyphs[cell.ch].lineDrawing;
  if (t.controls.colours > 0) {
    e.foreground = style.foreground;
    e.background = style.background;
  }
  e.bold = style.bold;
  e.blink = style.blink;
  e.reverse = style.reverse;
  return e;
}

void expectShows(const Terminal& t, const Emulator& emu, const TextScreen& screen, const std::string& step) {
  SCOPED_TRACE(t.name + ", " + step);
  bool colour = t.controls.colours > 0;
  int wrong = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      // A terminal that scrolls on its last cell and cannot stop it gets no bottom right cell.
      if (r == 24 && c == 79 && t.controls.lastCellScrolls && t.controls.autoMarginsOff.empty()) continue;
      Emulator::Cell want = expectedCell(t, screen.cell(r + 1, c + 1));
      if (!looksSame(want, emu.at(r, c), colour) && ++wrong <= 5)
        ADD_FAILURE() << "cell " << r + 1 << "," << c + 1 << ": " << looks(emu.at(r, c), colour) << ", expected "
                      << looks(want, colour);
    }
  EXPECT_EQ(emu.scrolls(), 0);
  EXPECT_EQ(emu.cursorShown(), screen.cursorVisible());
  if (screen.cursorVisible()) {
    EXPECT_EQ(emu.row(), screen.row() - 1);
    EXPECT_EQ(emu.column(), screen.column() - 1);
  }
}

// A screen like the program's: a coloured background, a frame, text in
// several colours, blinking text, the soft-key line.
void drawSample(TextScreen& screen) {
  screen.setColours(7, 1);
  screen.clear();
  screen.setColours(11, 1);
  screen.printAt(1, 1, "\xC9" + std::string(78, '\xCD') + "\xBB");
  for (int r = 2; r < 23; ++r) {
    screen.printAt(r, 1, "\xBA");
    screen.printAt(r, 80, "\xBA");
  }
  screen.setColours(15, 1);
  screen.printAt(3, 5, "NAVEX IDENT/No");
  screen.setColours(0, 3);
  screen.printAt(3, 41, "00");
  screen.setColours(15, 1);
  screen.printAt(5, 5, "MAP SCALE");
  screen.printAt(5, 35, "1:     1");
  screen.setColours(20 + 12, 4);  // blinking light red on red
  screen.printAt(11, 30, "PRINTER NOT READY");
  std::array<std::string, 10> labels = {"NEW   ", "AUTO  ", "SELECT", "CHANGE", "PRINT ",
                                        "FORM  ", "FP.PEN", "IPEX  ", "CLEAR ", "DOS   "};
  screen.setColours(7, 0);
  screen.showSoftKeys(labels);
  screen.locate(3, 41);
}

// A writer and the terminal it writes to, with the sample screen's first
// frame on it.
struct Session {
  explicit Session(const Terminal& t)
      : writer(t.controls, t.glyphs), emu(t.bce, t.wrapsAtOnce, t.controls.moveInAttributes) {
    drawSample(screen);
    emu.feed(writer.update(screen));
  }
  FrameWriter writer;
  Emulator emu;
  TextScreen screen;
};

TEST(FrameWriter, TheTerminalShowsTheScreenAfterEveryFrame) {
  for (const Terminal& t : terminals()) {
    Session session(t);
    auto& [writer, emu, screen] = session;
    expectShows(t, emu, screen, "first frame");

    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
      switch (pick(7)) {
        case 0: {  // a few cells anywhere, the bottom right one too
          for (int k = pick(4); k >= 0; --k) {
            int offset = pick(25) == 0 ? 25 * 160 - 2 : 2 * pick(2000);
            std::string cell = {static_cast<char>(pick(256)), static_cast<char>(pick(256))};
            screen.setBytes(offset, cell);
          }
          break;
        }
        case 1:  // a line of text
          screen.setColours(pick(32), pick(8));
          screen.printAt(1 + pick(24), 1 + pick(70), std::string(static_cast<std::size_t>(1 + pick(10)), 'A' + pick(26)));
          break;
        case 2:  // blanks in another colour: a cleared field or row
          screen.setColours(7, pick(8));
          screen.printAt(1 + pick(24), 1 + pick(40), std::string(static_cast<std::size_t>(pick(40) + 1), ' '));
          break;
        case 3:
          screen.locate(1 + pick(25), 1 + pick(80));
          screen.setCursorVisible(pick(4) != 0);
          break;
        case 4:  // a whole new screen
          screen.setColours(pick(16), pick(8));
          screen.clear();
          if (pick(2) == 0) drawSample(screen);
          break;
        case 5: {  // the last column of the cursor's row, the cursor left on that row
          int row = 1 + pick(25);
          screen.setColours(pick(16), pick(8));
          screen.printAt(row, 80, std::string(1, static_cast<char>('a' + pick(26))));
          screen.locate(row, 1 + pick(79));
          screen.setCursorVisible(true);
          break;
        }
        default:  // nothing
          break;
      }
      emu.feed(writer.update(screen));
      expectShows(t, emu, screen, "step " + std::to_string(step));
      if (HasFailure()) return;
    }
  }
}

// Moves along a row, leftwards and rightwards, by whatever controls the
// terminal has: the cursor ends where the screen has it, and on a terminal
// without moves in attributes none happens in reverse video (the field the
// cursor leaves).
TEST(FrameWriter, TheCursorLandsWhereItIsPutOnItsRow) {
  std::vector<Terminal> all = terminals();
  TerminalControls leftByOne = ansiControls(8, true);
  leftByOne.moveLeft = nullptr;
  leftByOne.moveToColumn = nullptr;
  all.push_back({"left by backspace only", leftByOne, utf8Glyphs(), true});
  TerminalControls leftByCount = ansiControls(8, true);
  leftByCount.cursorLeftOne.clear();
  leftByCount.carriageReturn.clear();
  all.push_back({"left by count only", leftByCount, utf8Glyphs(), true});
  for (const Terminal& t : all) {
    Session session(t);
    auto& [writer, emu, screen] = session;
    for (int from : {1, 2, 10, 41, 79}) {
      for (int to = 1; to <= 79; ++to) {
        if (to == from) continue;
        screen.locate(3, from);
        emu.feed(writer.update(screen));
        // The field under the cursor changes with it, as on an entry screen.
        screen.setColours(0, 3);
        screen.printAt(3, to, "7");
        screen.locate(3, to);
        emu.feed(writer.update(screen));
        expectShows(t, emu, screen, "from column " + std::to_string(from) + " to " + std::to_string(to));
        if (HasFailure()) return;
      }
    }
  }
}

TEST(FrameWriter, AfterForgetOrAMessageEverythingIsDrawnAgain) {
  for (const Terminal& t : terminals()) {
    Session session(t);
    auto& [writer, emu, screen] = session;
    emu.scribble();
    writer.forget();
    emu.feed(writer.update(screen));
    expectShows(t, emu, screen, "after forget");

    emu.feed(writer.message("korvale needs a terminal of at least 80x25 characters (now 70x20)"));
    EXPECT_EQ(emu.at(0, 0).glyph + emu.at(0, 1).glyph + emu.at(0, 2).glyph, "kor");
    EXPECT_FALSE(emu.cursorShown());
    emu.feed(writer.update(screen));
    expectShows(t, emu, screen, "after the message");
  }
}

TEST(FrameWriter, NothingIsSentWhenNothingChanged) {
  for (const Terminal& t : terminals()) {
    SCOPED_TRACE(t.name);
    FrameWriter writer(t.controls, t.glyphs);
    TextScreen screen;
    drawSample(screen);
    EXPECT_FALSE(writer.update(screen).empty());
    EXPECT_EQ(writer.update(screen), "");
    // Writing the same text again changes no cell either.
    screen.setColours(0, 3);
    screen.printAt(3, 41, "00");
    screen.locate(3, 41);
    EXPECT_EQ(writer.update(screen), "");
  }
}

// Typing in a field and moving to the next one, as on the general data
// screen: the bytes each costs, and no reset of the attributes in them (on
// terminals that keep attributes while the cursor moves).
TEST(FrameWriter, TypingAndFieldMovesCostFewBytes) {
  for (const Terminal& t : terminals()) {
    if (!t.controls.moveInAttributes) continue;
    SCOPED_TRACE(t.name);
    Session session(t);
    auto& [writer, emu, screen] = session;
    for (int round = 0; round < 3; ++round) {
      // A digit: the field shows it and a blank, the cursor after it.
      screen.setColours(0, 3);
      screen.printAt(3, 41, "1 ");
      screen.locate(3, 42);
      std::string digit = writer.update(screen);
      emu.feed(digit);
      EXPECT_LE(digit.size(), 16u) << testing::PrintToString(digit);
      EXPECT_FALSE(digit.ends_with(t.controls.attributesOff)) << testing::PrintToString(digit);
      // Right: the field is left in the plain colours, the next one is lit.
      screen.setColours(15, 1);
      screen.printAt(3, 41, "1 ");
      screen.setColours(0, 3);
      screen.printAt(5, 37, "     1");
      screen.locate(5, 37);
      std::string move = writer.update(screen);
      emu.feed(move);
      EXPECT_LE(move.size(), 45u) << testing::PrintToString(move);
      // Left: back again.
      screen.setColours(15, 1);
      screen.printAt(5, 37, "     1");
      screen.setColours(0, 3);
      screen.printAt(3, 41, "00");
      screen.locate(3, 41);
      move = writer.update(screen);
      emu.feed(move);
      EXPECT_LE(move.size(), 45u) << testing::PrintToString(move);
      expectShows(t, emu, screen, "round " + std::to_string(round));
    }
  }
}

// The first frame writes each cell at most once; with background colour
// erase the blanks of the clearing colour are not written at all.
TEST(FrameWriter, TheFirstFrameHasNoBlankPass) {
  for (const Terminal& t : terminals()) {
    SCOPED_TRACE(t.name);
    Session session(t);
    auto& [writer, emu, screen] = session;
    EXPECT_LE(emu.charactersWritten(), 25 * 80);
    if (t.controls.colours > 0 && t.bce) {
      EXPECT_LT(emu.charactersWritten(), 25 * 80 / 2);
    }
  }
}

// In a terminal larger than the screen, what lies outside it is cleared to
// a DOS screen's normal blanks (light grey on black), not to the colour of
// the screen's background.
TEST(FrameWriter, ALargerTerminalIsClearedToNormalBlanks) {
  Terminal t = terminals().front();
  ASSERT_TRUE(t.bce);
  TextScreen screen;
  drawSample(screen);
  const std::string normalThenClear = "\x1b[37m\x1b[40m" + t.controls.clearScreen;
  FrameWriter writer(t.controls, t.glyphs);
  writer.setTerminalSize(30, 100);
  Emulator emu(t.bce, t.wrapsAtOnce, t.controls.moveInAttributes);
  std::string frame = writer.update(screen);
  emu.feed(frame);
  EXPECT_NE(frame.find(normalThenClear), std::string::npos) << testing::PrintToString(frame.substr(0, 40));
  expectShows(t, emu, screen, "larger terminal");
  writer.setTerminalSize(25, 80);
  frame = writer.update(screen);
  EXPECT_EQ(frame.find(normalThenClear), std::string::npos) << testing::PrintToString(frame.substr(0, 40));
}

}  // namespace
