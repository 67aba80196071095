#include "core/time_text.h"

#include <algorithm>
#include <cstdint>

#include "core/numbers.h"

namespace korvale {
namespace {

constexpr std::int64_t kExactWholeNumbers = std::int64_t{1} << 53;  // a double's plain text holds every digit

// Overwrites `out` with the short text in place: a text of the same length
// (a plan computed again) is copied over, without touching the string's size.
inline void setText(std::string& out, const char* text, std::size_t size) {
  if (out.size() == size) {
    std::copy_n(text, size, out.data());
  } else {
    out.assign(text, size);
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond 2^53 the plain text is the double's, rounded to 16 digits; kept
// out of line so that the common case below stays small enough to inline.
[[gnu::noinline, gnu::cold]] void writeHugeTwoDigits(char* out, std::int64_t value) {
  const std::string text = plainNumber(static_cast<double>(value));
  out[0] = value < 10 ? '0' : text[text.size() - 2];
  out[1] = text.back();
}

// The two characters twoDigits writes for `value`.
inline void writeTwoDigits(char* out, std::int64_t value) {
  if (value >= 0 && value < 100) {  // the clock's own numbers
    const auto v = static_cast<unsigned>(value);
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
    return;
  }
  if (value > -kExactWholeNumbers && value < kExactWholeNumbers) {
    const auto bits = static_cast<std::uint64_t>(value);
    const std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - bits : bits;
    out[0] = value < 10 ? '0' : static_cast<char>('0' + magnitude / 10 % 10);
    out[1] = static_cast<char>('0' + magnitude % 10);
    return;
  }
  writeHugeTwoDigits(out, value);
}

// The whole number a two-character field begins with.
std::int64_t fieldValue(char first, char second) {
  if (isDigit(first)) return isDigit(second) ? (first - '0') * 10 + (second - '0') : first - '0';
  if (!isDigit(second)) return 0;
  if (first == ' ' || first == '+') return second - '0';
  if (first == '-') return -(second - '0');
  return 0;  // ".5" and the like: below one
}

// The number the two written digits read back as.
std::int64_t asWritten(std::int64_t value) {
  if (value >= 0 && value < 100) return value;
  if (value >= 0 && value < kExactWholeNumbers) return value % 100;
  char digits[2];
  writeTwoDigits(digits, value);
  return (digits[0] - '0') * 10 + (digits[1] - '0');
}

}  // namespace

std::string twoDigits(std::int64_t value) {
  char digits[2];
  writeTwoDigits(digits, value);
  return std::string(digits, 2);
}

ClockTime readTime(std::string_view timeIn) {
  char t[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (timeIn.size() == 7) {
    t[0] = '0';
    timeIn.copy(t + 1, 7);
  } else {
    timeIn.copy(t, 8);
  }
  return ClockTime{fieldValue(t[0], t[1]), fieldValue(t[3], t[4]), fieldValue(t[6], t[7])};
}

void setTimeText(std::string& out, const ClockTime& time) {
  char text[8];
  writeTwoDigits(text, time.hours);
  text[2] = ':';
  writeTwoDigits(text + 3, time.minutes);
  text[5] = ':';
  writeTwoDigits(text + 6, time.seconds);
  setText(out, text, sizeof text);
}

std::string timeText(const ClockTime& time) {
  std::string out;
  setTimeText(out, time);
  return out;
}

ClockTime addToTime(const ClockTime& time, std::int64_t addMinutes, std::int64_t addSeconds) {
  // Callers add at most an hour; keep anything wilder (a crafted file) from
  // overflowing the arithmetic below.
  addMinutes = std::clamp(addMinutes, std::int64_t{-100000}, std::int64_t{100000});
  addSeconds = std::clamp(addSeconds, std::int64_t{-100000}, std::int64_t{100000});
  std::int64_t hours = time.hours;
  std::int64_t minutes = time.minutes + addMinutes;
  std::int64_t seconds = time.seconds + addSeconds;
  if (seconds >= 60) {
    seconds -= 60;
    minutes += 1;
  }
  if (minutes >= 60) {
    minutes -= 60;
    hours += 1;
  }
  if (hours >= 24) hours -= 24;
  // A negative flying time (the entry rules set upper limits only) borrows
  // from the next unit instead of writing a wrong time.
  if (seconds < 0) {
    std::int64_t borrow = (-seconds + 59) / 60;
    seconds += 60 * borrow;
    minutes -= borrow;
  }
  if (minutes < 0) {
    std::int64_t borrow = (-minutes + 59) / 60;
    minutes += 60 * borrow;
    hours -= borrow;
  }
  if (hours < 0) hours = (hours % 24 + 24) % 24;
  return ClockTime{asWritten(hours), asWritten(minutes), asWritten(seconds)};
}

std::string addToTime(std::string_view timeIn, std::int64_t addMinutes, std::int64_t addSeconds) {
  return timeText(addToTime(readTime(timeIn), addMinutes, addSeconds));
}

std::string toThreeDigits(std::string_view plainText) {
  const std::size_t size = plainText.size();
  switch (size) {
    case 2: return std::string("00").append(plainText.substr(1));
    case 3: return std::string("0").append(plainText.substr(1));
    case 4: return std::string(plainText.substr(1));
    default:
      if (size > 3) return std::string(plainText.substr(size - 3));
      return std::string(3 - size, '0').append(plainText);
  }
}

namespace {

// What the digits below do not cover: fractions, huge values, NaN.
[[gnu::noinline]] void setThreeDigitTextOfPlainNumber(std::string& out, float value) {
  out = toThreeDigits(plainNumber(value));
}

}  // namespace

void setThreeDigitText(std::string& out, float value) {
  const double v = static_cast<double>(value);
  const double magnitude = v < 0 ? -v : v;
  if (magnitude < static_cast<double>(kExactWholeNumbers)) {
    const auto whole = static_cast<std::int64_t>(magnitude);
    // A whole number's plain text is its sign place and its digits; the
    // last three of them, padded with zeros, whatever the sign.
    if (static_cast<double>(whole) == magnitude) {
      const auto last = static_cast<unsigned>(whole % 1000);
      const char text[3] = {static_cast<char>('0' + last / 100), static_cast<char>('0' + last / 10 % 10),
                            static_cast<char>('0' + last % 10)};
      setText(out, text, sizeof text);
      return;
    }
  }
  setThreeDigitTextOfPlainNumber(out, value);
}

std::string threeDigitText(float value) {
  std::string out;
  setThreeDigitText(out, value);
  return out;
}

void setMinutesSecondsText(std::string& out, std::int64_t minutes, std::int64_t seconds) {
  char text[5];
  writeTwoDigits(text, minutes);
  text[2] = ':';
  writeTwoDigits(text + 3, seconds);
  setText(out, text, sizeof text);
}

std::string minutesSecondsText(std::int64_t minutes, std::int64_t seconds) {
  std::string out;
  setMinutesSecondsText(out, minutes, seconds);
  return out;
}

}  // namespace korvale
