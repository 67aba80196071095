// Fuzz target for the settings files: the bytes before the first NUL are
// SETUP1.KVL, those after it SETUP2.KVL. Any bytes are read or refused with
// a file fault; every colour a setting gives is a colour of the screen.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "platform/text_screen.h"
#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  using fuzz::check;
  auto [one, two] = fuzz::splitAtNul(fuzz::bytesOf(data, size));
  fuzz::MemoryFiles files;
  files.files["SETUP1.KVL"] = one;
  files.files["SETUP2.KVL"] = two;
  Settings s;
  try {
    s = readSettings(files);
  } catch (const Fault& f) {
    fuzz::checkRefusal(f);
    return 0;
  }
  check(s.pageFeedMode.size() <= 255 && s.windSpeedMode.size() <= 255);
  TextScreen screen;
  for (float c : {s.normalForeground, s.normalBackground, s.editForeground, s.editBackground,
                  s.cursorBlockForeground, s.messageForeground, s.infoBackground, s.warningBackground}) {
    screen.setColours(colour(c), colour(c));
    screen.printAt(1, 1, "X");
    check(screen.charAt(1, 1) == 'X');
  }
  return 0;
}
