#include "frontends/terminal/terminal_controls.h"

#include <algorithm>
#include <optional>

namespace korvale {
namespace {

// The colour command of the old form (setf/setb) counts blue as 1 and red
// as 4, the other way round from the curses colour numbers.
int oldColourNumber(int colour) { return (colour & ~5) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

}  // namespace

TerminalControls readControls(const TerminfoEntry& ti, int colours, bool utf8) {
  TerminalControls c;
  c.colours = colours;
  c.backgroundColourErase = ti.flag("bce");
  c.moveInAttributes = ti.flag("msgr");
  c.lastCellScrolls = ti.flag("am") && !ti.flag("xenl");
  c.clearScreen = ti.text("clear");
  c.clearToLineEnd = ti.text("el");
  c.attributesOff = ti.text("sgr0");
  c.bold = ti.text("bold");
  c.blink = ti.text("blink");
  c.reverse = ti.text("rev");
  bool newForm = !ti.text("setaf").empty() && !ti.text("setab").empty();
  for (int n = 0; n < 16 && n < colours; ++n) {
    auto i = static_cast<std::size_t>(n);
    c.foreground[i] = newForm ? ti.withParameters("setaf", n) : ti.withParameters("setf", oldColourNumber(n));
    c.background[i] = newForm ? ti.withParameters("setab", n) : ti.withParameters("setb", oldColourNumber(n));
  }
  c.cursorHidden = ti.text("civis");
  c.cursorShown = ti.text("cnorm");
  c.carriageReturn = ti.text("cr");
  c.cursorLeftOne = ti.text("cub1");
  if (!utf8) {
    c.lineDrawingOn = ti.text("smacs");
    c.lineDrawingOff = ti.text("rmacs");
  }
  c.autoMarginsOff = ti.text("rmam");
  c.autoMarginsOn = ti.text("smam");
  c.moveTo = [&ti](int row, int column) { return ti.withParameters("cup", row, column); };
  c.moveToColumn = [&ti](int column) { return ti.withParameters("hpa", column); };
  c.moveToRow = [&ti](int row) { return ti.withParameters("vpa", row); };
  c.moveRight = [&ti](int n) { return n == 1 ? ti.text("cuf1") : ti.withParameters("cuf", n); };
  c.moveLeft = [&ti](int n) { return n == 1 ? ti.text("cub1") : ti.withParameters("cub", n); };
  return c;
}

std::vector<KeySequence> readKeySequences(const TerminfoEntry& ti) {
  std::vector<KeySequence> keys;
  auto add = [&](const std::string& name, std::optional<Key> key) {
    std::string bytes = ti.text(name.c_str());
    if (!bytes.empty()) keys.push_back({bytes, key});
  };
  for (int n = 1; n <= 10; ++n) add("kf" + std::to_string(n), Key::function(n));
  for (int n = 11; n <= 63; ++n) add("kf" + std::to_string(n), std::nullopt);
  add("kcuu1", Key::extended(scan::kUp));
  add("kcud1", Key::extended(scan::kDown));
  add("kcub1", Key::extended(scan::kLeft));
  add("kcuf1", Key::extended(scan::kRight));
  add("kent", Key::character('\r'));
  for (const char* name : {"khome", "kend", "kich1", "kdch1", "kpp", "knp", "kbeg", "kcbt", "ka1", "ka3", "kb2",
                           "kc1", "kc3", "kri", "kind"})
    add(name, std::nullopt);
  return keys;
}

// The modes another program (an editor) may leave set, put as this program
// and the shell expect them: no origin mode, the whole screen as the scroll
// region, no insert mode, the keypad and cursor keys in their normal mode,
// automatic margins. (The terminal's reset strings rs1 and rs2 are not
// used: on many terminals they begin with a full reset that clears the
// screen the shell gets back.)
std::string modeResets(const TerminfoEntry& ti, int rows) {
  std::string out;
  const std::string region = ti.text("csr");
  const bool vt100 = region.rfind("\x1b[", 0) == 0;
  if (vt100) out += "\x1b[?6l";  // origin mode off: no terminfo name for it
  if (!region.empty()) out += vt100 ? std::string("\x1b[r") : ti.withParameters("csr", 0, std::max(rows, 1) - 1);
  out += ti.text("rmir");
  out += ti.text("rmkx");
  // Entries of terminals that always wrap (screen, tmux) name no smam.
  const std::string wrap = ti.text("smam");
  out += wrap.empty() && vt100 ? std::string("\x1b[?7h") : wrap;
  return out;
}

}  // namespace korvale
