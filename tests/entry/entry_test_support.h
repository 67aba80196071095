#pragma once
// Helpers of the entry screen tests: running a screen on a key script until
// the script ends, and finding what the message window shows.
#include <optional>
#include <string>
#include <vector>

#include "entry/entry_screens.h"
#include "platform/cp437.h"
#include "frontends/headless/headless.h"
#include "core/cell_editor.h"
#include "core/settings.h"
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
  return test::untilScriptEnds([&] { screen(h.sys); });
}

// What the keyboard gives for a key script while the four arrow keys are
// armed: characters, arrow traps, a function key as its label's characters.
inline std::vector<KeyInput> keyInputs(const System& sys, const std::string& script) {
  std::vector<KeyInput> inputs;
  for (const std::optional<Key>& key : parseKeyScript(script)) {
    KeyInput in;
    if (!key) {
      inputs.push_back(in);
      continue;
    }
    if (!key->isExtended()) {
      in.chars = std::string(1, key->ch);
      inputs.push_back(in);
      continue;
    }
    switch (key->scanCode) {
      case scan::kUp: in.trap = Trap::Up; break;
      case scan::kLeft: in.trap = Trap::Left; break;
      case scan::kRight: in.trap = Trap::Right; break;
      case scan::kDown: in.trap = Trap::Down; break;
      default: {
        const int fn = key->scanCode - scan::kF1 + 1;
        if (fn >= 1 && fn <= 10) {
          for (char c : sys.io.keyboard.softKeys()[static_cast<std::size_t>(fn - 1)])
            inputs.push_back(KeyInput{std::string(1, c), std::nullopt});
          continue;
        }
        in.chars = std::string(1, '\0') + static_cast<char>(key->scanCode);
      }
    }
    inputs.push_back(in);
  }
  return inputs;
}

// Feeds a key script to an editor, one step per key; the keyboard is not read.
inline void stepKeys(CellEditor& editor, const System& sys, const std::string& script) {
  for (const KeyInput& in : keyInputs(sys, script)) editor.step(in);
}

// Types `keys` into an opened screen through the editor's steps, one key at
// a time. True when the final question was answered Y; the screen is then closed.
template <typename Screen>
bool stepThrough(Screen& screen, Harness& h, const std::string& keys) {
  screen.startEditing();
  stepKeys(screen, h.sys, keys);
  if (!screen.confirmed()) return false;
  screen.close();
  return true;
}

// The entry tables run both ways: the real key loop on a key script, and
// the editor's steps.
enum class Drive { KeyLoop, Steps };
constexpr Drive kDrives[] = {Drive::KeyLoop, Drive::Steps};
inline const char* nameOf(Drive drive) { return drive == Drive::KeyLoop ? "key loop" : "steps"; }

// The column where `text` (UTF-8) starts on a row, or -1.
inline int columnOf(Harness& h, int row, const std::string& text) {
  std::string line = h.screen().rowText(row);
  auto pos = line.find(toCp437(text));
  return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
}

}  // namespace korvale::test
