#pragma once
// Keyboard line input at the cursor: typed characters are echoed, Backspace
// removes the last typed one, Return ends the line. The text shown at the
// cursor stays; only typed keys form the answer, and erasing one shows again
// what it was typed over.
#include <optional>
#include <string>

#include "core/system.h"

namespace korvale {

struct LineInputRules {
  bool leftArrowErases = false;  // the left arrow works as Backspace
  bool escapeClears = false;     // Esc removes every typed character
  std::size_t maxLength = 255;
};

// Reads one line; the cursor stays on its row afterwards.
std::string readLine(System& sys, const LineInputRules& rules = {});
// As readLine, but Esc pressed while nothing is typed cancels: no answer.
std::optional<std::string> readLineOrCancel(System& sys, const LineInputRules& rules = {});

// The number a reply begins with (0 when none), and a text reply without its
// leading blanks, ending at the first comma (or at the closing quote when it
// begins with one).
double numberReply(const std::string& line);
std::string textReply(const std::string& line);

}  // namespace korvale
