#include "grading/plan_cells.h"

#include <algorithm>
#include <cstdint>

#include "core/numbers.h"
#include "core/time_text.h"
#include "platform/cp437.h"

namespace korvale {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cell's text in a message: shown as text, never as terminal commands.
std::string quoted(std::string_view text) { return "\"" + terminalSafeText(text) + "\""; }

// A whole number in digits, saturating well above any limit checked here.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = std::min<std::int64_t>(value * 10 + (c - '0'), 1000000);
  return value;
}

}  // namespace

std::optional<float> planNumberCell(std::string_view text, std::string& problem) {
  if (text.empty()) return 0.0f;
  const bool numeric = std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; }) &&
                       std::count(text.begin(), text.end(), '.') <= 1 && std::any_of(text.begin(), text.end(), isDigit);
  if (!numeric) {
    problem = quoted(text) + " is not a number";
  } else if (text.size() > 5) {
    problem = quoted(text) + " is longer than 5 characters";
  } else if (leadingNumber(text) > 360) {
    problem = quoted(text) + " is above 360";
  } else {
    return static_cast<float>(leadingNumber(text));
  }
  return std::nullopt;
}

std::optional<std::string> planTimeCell(std::string_view text, std::string& problem) {
  if (text.empty()) return std::string();
  const auto value = wholeNumber(text);
  if (!value) {
    problem = quoted(text) + " is not a whole number";
  } else if (*value > 59) {
    problem = quoted(text) + " is above 59";
  } else {
    return twoDigits(*value);
  }
  return std::nullopt;
}

}  // namespace korvale
