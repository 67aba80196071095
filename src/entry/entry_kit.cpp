/*
 * Keeps keyboard and colour state in order around an edit: a destructor disarms the traps, a
 * printed field leaves normal colours behind, and the yes/no question polls until it has a usable
 * key.
 */
#include "entry/entry_kit.h"

#include "shell/numbers.h"
#include "shell/screen_kit.h"

namespace korvale {

ArrowTraps::ArrowTraps(System& sys) : sys_(sys) {
  sys_.io.keyboard.armTraps({Trap::Up, Trap::Left, Trap::Right, Trap::Down});
}

ArrowTraps::~ArrowTraps() { sys_.io.keyboard.disarmTraps(); }

void printField(System& sys, int row, int column, const std::string& text, Colours colours) {
  if (colours == Colours::Edit) {
    sys.setEditColours();
  } else {
    sys.setNormalColours();
  }
  sys.io.screen.printAt(row, column, text);
  sys.setNormalColours();
}

float entryNumber(const std::string& text) { return static_cast<float>(leadingNumber(text)); }

bool askAllDataCorrect(System& sys) {
  std::string& answer = sys.run.commandBuffer;
  answer.clear();
  msg::allDataCorrect(sys);
  for (;;) {
    KeyInput in = sys.io.keyboard.poll();
    if (in.chars.empty()) continue;
    // Each key replaces the one before, so the buffer ends up holding just the accepted letter.
    answer = in.chars;
    if (answer == "Y" || answer == "y") return true;
    if (answer == "N" || answer == "n") return false;
  }
}

}  // namespace korvale
