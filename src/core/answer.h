#pragma once
// One-letter answers: the Y/N and C/Q questions all wait the same way.
#include <string_view>

#include "core/system.h"

namespace korvale {

// The answer a key gives: its letter in upper case when the key is one of
// `letters` (given in upper case) in either case; 0 for any other key.
char answerLetter(std::string_view key, std::string_view letters);

// Polls the keyboard until a key is one of `letters` (given in upper case) in
// either case and returns that letter in upper case. Other keys, arrow and
// Return traps included, are ignored.
char waitForAnswer(System& sys, std::string_view letters);

}  // namespace korvale
