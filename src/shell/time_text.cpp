#include "shell/time_text.h"

#include <algorithm>

#include "shell/numbers.h"

namespace korvale {

std::string twoDigits(long value) {
  std::string text = plainNumber(static_cast<double>(value));
  if (value < 10) text = "0" + text.substr(text.size() - 1);
  return text.substr(text.size() - 2);
}

std::string addToTime(std::string_view timeIn, long addMinutes, long addSeconds) {
  // Callers add at most an hour; keep anything wilder (a crafted file) from
  // overflowing the arithmetic below.
  addMinutes = std::clamp(addMinutes, -100000L, 100000L);
  addSeconds = std::clamp(addSeconds, -100000L, 100000L);
  std::string t(timeIn);
  if (t.size() == 7) t = "0" + t;
  t.resize(8, ' ');
  long hours = static_cast<long>(leadingNumber(t.substr(0, 2)));
  long minutes = static_cast<long>(leadingNumber(t.substr(3, 2))) + addMinutes;
  long seconds = static_cast<long>(leadingNumber(t.substr(6, 2))) + addSeconds;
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
    long borrow = (-seconds + 59) / 60;
    seconds += 60 * borrow;
    minutes -= borrow;
  }
  if (minutes < 0) {
    long borrow = (-minutes + 59) / 60;
    minutes += 60 * borrow;
    hours -= borrow;
  }
  if (hours < 0) hours = (hours % 24 + 24) % 24;
  return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
}

std::string toThreeDigits(std::string_view plainText) {
  std::string t(plainText);
  switch (t.size()) {
    case 2: return "00" + t.substr(1);
    case 3: return "0" + t.substr(1);
    case 4: return t.substr(1);
    default: return t.size() > 3 ? t.substr(t.size() - 3) : std::string(3 - t.size(), '0') + t;
  }
}

}  // namespace korvale
