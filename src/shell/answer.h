#pragma once
// One-letter answers: the Y/N and C/Q questions all wait the same way.
#include <string_view>

#include "shell/system.h"

namespace korvale {

// Polls the keyboard until a key is one of `letters` (given in upper case) in
// either case and returns that letter in upper case. Other keys, arrow and
// Return traps included, are ignored.
char waitForAnswer(System& sys, std::string_view letters);

}  // namespace korvale
