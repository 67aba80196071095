/*
 * Loops with no time limit until a one-character key, its a-z folded without the locale, is found
 * in letters.
 */
#include "shell/answer.h"

namespace korvale {

char waitForAnswer(System& sys, std::string_view letters) {
  for (;;) {
    const std::string key = sys.io.keyboard.poll().chars;
    if (key.size() != 1) continue;
    char upper = key[0];
    if (upper >= 'a' && upper <= 'z') upper = static_cast<char>(upper - 'a' + 'A');
    if (letters.find(upper) != std::string_view::npos) return upper;
  }
}

}  // namespace korvale
