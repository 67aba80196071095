/*
 * Collects a line by polling the keyboard, echoing each accepted character and blanking it again
 * on erase, so text and screen stay in step. Both public readers share one loop and differ only in
 * whether Esc may cancel. The reply functions then extract a number or a text from the finished
 * line.
 */
#include "shell/line_input.h"

#include "shell/numbers.h"

namespace korvale {

namespace {

std::optional<std::string> readLineImpl(System& sys, const LineInputRules& rules, bool escapeCancels) {
  auto& screen = sys.io.screen;
  std::string typed;
  auto eraseLast = [&] {
    if (typed.empty()) return;
    typed.pop_back();
    screen.locate(screen.row(), screen.column() - 1);
    screen.print(" ");
    screen.locate(screen.row(), screen.column() - 1);
  };
  for (;;) {
    KeyInput in = sys.io.keyboard.poll();
    if (in.chars.empty()) continue;
    if (in.chars.size() == 2 && in.chars[0] == '\0') {
      if (rules.leftArrowErases && static_cast<std::uint8_t>(in.chars[1]) == scan::kLeft) eraseLast();
      continue;  // other keys without a character do nothing here
    }
    char c = in.chars[0];
    if (c == '\r') return typed;
    if (c == '\b') {
      eraseLast();
    } else if (c == '\x1b') {
      // With text typed, Esc does not cancel; it clears if the rules allow, and a second Esc then
      // cancels.
      if (escapeCancels && typed.empty()) return std::nullopt;
      if (rules.escapeClears)
        while (!typed.empty()) eraseLast();
    } else if (static_cast<unsigned char>(c) >= 32 && typed.size() < rules.maxLength) {
      typed += c;
      screen.print(std::string(1, c));
    }
  }
}

}  // namespace

// The dereference is valid because nullopt is returned only when escapeCancels is true.
std::string readLine(System& sys, const LineInputRules& rules) { return *readLineImpl(sys, rules, false); }

std::optional<std::string> readLineOrCancel(System& sys, const LineInputRules& rules) {
  return readLineImpl(sys, rules, true);
}

double numberReply(const std::string& line) { return leadingNumber(line); }

// Blanks before the reply are dropped: '  B:,X' gives 'B:', while a quoted reply keeps its commas
// and needs no closing quote.
std::string textReply(const std::string& line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return {};
  if (line[i] == '"') {
    std::size_t end = line.find('"', i + 1);
    return line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  return line.substr(i, line.find(',', i) == std::string::npos ? std::string::npos : line.find(',', i) - i);
}

}  // namespace korvale
