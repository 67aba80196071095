/*
 * Reduces a key to one of a set of upper-case letters, and on that builds a wait that polls until
 * such a key comes.
 */
#include "core/answer.h"

namespace korvale {

char answerLetter(std::string_view key, std::string_view letters) {
  if (key.size() != 1) return 0;
  char upper = key[0];
  if (upper >= 'a' && upper <= 'z') upper = static_cast<char>(upper - 'a' + 'A');
  return letters.find(upper) != std::string_view::npos ? upper : 0;
}

char waitForAnswer(System& sys, std::string_view letters) {
  for (;;) {
    if (const char answer = answerLetter(sys.io.keyboard.poll().chars, letters)) return answer;
  }
}

}  // namespace korvale
