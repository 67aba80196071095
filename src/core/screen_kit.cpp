#include "core/screen_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "core/numbers.h"

namespace korvale {

// ---- Screen images ----

void loadScreenImage(System& sys, const std::string& name, int offset) {
  std::string data = decodeScreenImage(sys.io.files.read(name), name);
  sys.io.screen.setBytes(offset, data);
}

void drawBackground(System& sys) {
  loadScreenImage(sys, "KVL_BKGR.BLD", 0);
  sys.io.screen.locate(2, 1);
}

void showFunctionBar(System& sys) {
  sys.io.screen.hideSoftKeys();
  loadScreenImage(sys, "KVL_NMNU.BLD", 23 * kBytesPerRow);
  sys.run.functionBarRow = sys.io.screen.rowText(24);
}

void noteOnRow24(System& sys, std::string note) { sys.run.rowNote = std::move(note); }

void showRowNote(System& sys) {
  std::string note;
  note.swap(sys.run.rowNote);
  if (note.empty()) return;
  note = toCp437(note);  // host paths and the printer's words are UTF-8
  auto& s = sys.io.screen;
  // Row 24 is the function bar's or empty, unless a screen scrolled onto it.
  const std::string row = s.rowText(24);
  const bool free = row == sys.run.functionBarRow || row.find_first_not_of(' ') == std::string::npos;
  if (!free) return;
  constexpr std::size_t kWidth = kScreenColumns;
  // A long note keeps its end, where the file name stands.
  if (note.size() > kWidth) note = "..." + note.substr(note.size() - (kWidth - 3));
  note.resize(kWidth, ' ');
  const int row0 = s.row(), column0 = s.column();
  sys.setNormalColours();
  s.printAt(24, 1, note);
  s.locate(row0, column0);
}

void noteWherePrintoutWent(System& sys) {
  std::string receipt = sys.printer.lastJobReceipt();
  if (receipt.empty()) return;
  // Inside the working directory the place is named as the program names it.
  const std::string workDir = sys.io.files.hostPath("");
  if (!workDir.empty()) {
    // The host's separator after it, whichever that is.
    for (const char* separator : {"/", "\\"}) {
      const std::string prefix = workDir + separator;
      if (std::size_t at = receipt.find(prefix); at != std::string::npos) receipt.erase(at, prefix.size());
    }
  }
  noteOnRow24(sys, "Printout " + receipt);
}

// ---- Message window ----

MessagePosition positionFromCode(float code) {
  MessagePosition p;
  double value = static_cast<double>(code);
  double whole = std::floor(value);
  p.row = static_cast<int>(whole);
  p.column = static_cast<int>(std::trunc((value - whole) * 100.0));
  return p;
}

namespace {

// The inner width of a window for its longest line: the text and a blank on
// each side, narrowed until the frame at its left column stays within the
// 80 columns (the lines are then cut to it).
int windowWidth(std::size_t longest, int centreColumn) {
  int width = static_cast<int>(std::min(longest, static_cast<std::size_t>(kScreenColumns))) + 2;
  auto leftOf = [&](int w) { return static_cast<int>(roundHalfEven(centreColumn - w / 2.0)); };
  while (width > 2 && (leftOf(width) < 1 || leftOf(width) + width + 1 > kScreenColumns)) --width;
  return width;
}

struct StyleColours {
  int foreground;
  int background;
};

StyleColours coloursOf(const Settings& s, MessageStyle style) {
  switch (style) {
    case MessageStyle::Information: return {colour(s.messageForeground), colour(s.infoBackground)};
    case MessageStyle::Question: return {colour(s.messageForeground), colour(s.normalBackground)};
    case MessageStyle::Warning:
    case MessageStyle::Error: return {colour(s.messageForeground), colour(s.warningBackground)};
    case MessageStyle::Blinking: return {colour(s.normalForeground) + 16, colour(s.warningBackground)};
  }
  return {7, 0};
}

}  // namespace

void showMessage(System& sys, MessageStyle style, MessagePosition position, const MessageLines& m,
                 ScreenUnder under) {
  auto& screen = sys.io.screen;
  StyleColours c = coloursOf(sys.settings, style);
  screen.setColours(c.foreground, c.background);
  if (style == MessageStyle::Error) sys.io.speaker.beep();
  if (under == ScreenUnder::Save) {
    sys.screenSave.rows = screen.bytes(kScreenSaveOffset, kScreenSaveBytes);
    sys.screenSave.untilNextCommand = false;
    try {
      sys.io.files.write("G.BLD", encodeScreenImage(sys.screenSave.rows));
    } catch (const Fault&) {
      // A full or read-only working directory: the copy in memory serves,
      // and an older G.BLD must not pass for this screen.
      removeScreenSaveFile(sys.io.files);
    }
  }

  std::size_t longest = std::max({m.line1.size(), m.line2.size(), m.line3.size()});
  int width = windowWidth(longest, position.column);
  // A line wider than the screen allows is cut, so nothing wraps onto the rows below.
  auto fitted = [&](const std::string& line) { return line.substr(0, static_cast<std::size_t>(width - 2)); };
  std::vector<std::string> lines{fitted(m.line1)};
  if (!m.line2.empty()) {
    lines.push_back(fitted(m.line2));
    if (!m.line3.empty()) lines.push_back(fitted(m.line3));
  }
  int top = m.line3.empty() ? position.row - 1 : position.row - 2;
  int left = static_cast<int>(roundHalfEven(position.column - width / 2.0));

  screen.printAt(top, left, "╔"_cp + std::string(static_cast<std::size_t>(width), '\xCD') + "╗"_cp);
  for (std::size_t k = 0; k < lines.size(); ++k)
    screen.printAt(top + 1 + static_cast<int>(k), left,
                   "║"_cp + std::string(static_cast<std::size_t>(width), ' ') + "║"_cp);
  screen.printAt(top + 1 + static_cast<int>(lines.size()), left,
                 "╚"_cp + std::string(static_cast<std::size_t>(width), '\xCD') + "╝"_cp);
  for (std::size_t k = 0; k < lines.size(); ++k)
    screen.printAt(top + 1 + static_cast<int>(k), position.column + 1 - static_cast<int>(lines[k].size() / 2),
                   lines[k]);

  sys.setNormalColours();
}

void removeMessage(System& sys) {
  // The copy in memory is the screen the window covered; G.BLD is only the
  // file the window also writes. An old G.BLD (from a save that failed
  // since, or from another run) must never come back onto the screen.
  if (sys.screenSave.rows.empty()) throw Fault(errc::kFileNotFound, "G.BLD");
  std::string rows = std::move(sys.screenSave.rows);
  sys.screenSave = {};
  sys.io.screen.setBytes(kScreenSaveOffset, rows.substr(0, kScreenSaveBytes));
  removeScreenSaveFile(sys.io.files);
}

void discardScreenSave(System& sys) {
  sys.screenSave = {};
  removeScreenSaveFile(sys.io.files);
}

void removeScreenSaveFile(Files& files) {
  try {
    if (files.exists("G.BLD")) files.remove("G.BLD");
  } catch (const Fault&) {
    // A read-only directory or a folder named G.BLD: nothing is read from it.
  }
}

namespace msg {
void printerNotReady(System& sys) {
  showMessage(sys, MessageStyle::Warning, kDefaultMessagePosition, {"PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN"});
}
void notFound(System& sys, const std::string& name) {
  showMessage(sys, MessageStyle::Error, kDefaultMessagePosition, {name + " NOT FOUND", "CONTINUE OR QUIT? [C/Q]"});
}
void exitQuestion(System& sys) {
  showMessage(sys, MessageStyle::Warning, kDefaultMessagePosition, {"EXIT KORVALE AND RETURN TO DOS?  [Y/N]"});
}
void allDataCorrect(System& sys) {
  showMessage(sys, MessageStyle::Question, {21, 39}, {"ALL DATA CORRECT ? [Y/N]"});
}

void noExerciseInMemory(System& sys) {
  showMessage(sys, MessageStyle::Warning, kDefaultMessagePosition,
              {"NO " + kindText(sys.run.exerciseKind) + " IN MEMORY. USE F1, F2 OR F3 FIRST"});
  throw GoToMenu{sys.run.currentFunction == MenuFunction::Ipex ? Menu::Ipex : Menu::Main};
}

void functionNotInstalled(System& sys) {
  drawBackground(sys);
  showMessage(sys, MessageStyle::Blinking, kDefaultMessagePosition, {"FUNCTION NOT INSTALLED"});
  std::int64_t target = static_cast<std::int64_t>(sys.io.clock.secondsSinceMidnight()) % 60 + 3;
  if (target >= 60) target -= 60;
  while (static_cast<std::int64_t>(sys.io.clock.secondsSinceMidnight()) % 60 != target) sys.io.clock.sleepMs(50);
  drawBackground(sys);
}
}  // namespace msg

// ---- Printer page end ----

void pageEnd(System& sys) {
  const std::string& mode = sys.settings.pageFeedMode;
  auto& p = sys.printer;
  if (mode == "T") {
    std::int64_t lines = static_cast<std::int64_t>(roundHalfEven(sys.settings.pageLength - sys.run.currentRow + 5));
    for (std::int64_t i = 0; i < lines; ++i) p.endLine();
    sys.run.currentRow = 5;
  } else if (mode == "A") {
    p.print("\f");
    p.endLine();
    p.endLine();
    p.endLine();
    sys.run.currentRow = 3;
  } else {
    p.endLine();
    p.endLine();
    sys.run.currentRow = 3;
  }
}

}  // namespace korvale
