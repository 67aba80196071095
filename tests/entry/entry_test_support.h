#pragma once
// Helpers of the entry screen tests: running a screen on a key script until
// the script ends, and finding what the message window shows.
#include <string>

#include "entry/entry_screens.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "shell/settings.h"
#include "support/test_support.h"

namespace korvale::test {

// The colour attributes of the default settings.
inline std::uint8_t normalAttr(const System& sys) {
  return makeAttribute(colour(sys.settings.normalForeground), colour(sys.settings.normalBackground));
}
inline std::uint8_t editAttr(const System& sys) {
  return makeAttribute(colour(sys.settings.editForeground), colour(sys.settings.editBackground));
}

// Runs `screen` on the keys as the function `function` does; the end of the
// script stops it where it stands. True when the screen returned.
template <typename Screen>
bool runScreen(Harness& h, MenuFunction function, const std::string& keys, Screen screen) {
  h.sys.run.currentFunction = function;
  h.keys(keys);
  try {
    screen(h.sys);
  } catch (const ScriptEnded&) {
    return false;
  }
  return true;
}

// The column where `text` (UTF-8) starts on a row, or -1.
inline int columnOf(Harness& h, int row, const std::string& text) {
  std::string line = h.screen().rowText(row);
  auto pos = line.find(toCp437(text));
  return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
}

}  // namespace korvale::test
