/*
 * Turns time texts into minutes.seconds and converts that form to decimal minutes and back,
 * rescaling just the part behind the point.
 */
#include "ipex/minute_times.h"

#include <cmath>

#include "core/numbers.h"

namespace korvale {

float timeTextToMinSec(std::string_view timeText) {
  // The minutes are the last five characters read up to the ":", the
  // seconds the last two.
  std::string_view minutes = timeText.substr(timeText.size() > 5 ? timeText.size() - 5 : 0);
  std::string_view seconds = timeText.substr(timeText.size() > 2 ? timeText.size() - 2 : 0);
  return static_cast<float>(leadingNumber(minutes) + leadingNumber(seconds) / 100);
}

float minSecToDecimal(float minSec) {
  double whole = std::floor(static_cast<double>(minSec));
  return static_cast<float>(whole + (static_cast<double>(minSec) - whole) * 100 / 60);
}

float decimalToMinSec(float decimalMinutes) {
  double whole = std::floor(static_cast<double>(decimalMinutes));
  double seconds = (static_cast<double>(decimalMinutes) - whole) * 60;
  // Half a second or less before the full minute rounds up: 13.995 has 59.7 seconds and gives 14,
  // where the plain formula would give 13.597. Likewise 59.995 gives 0.
  if (60 - seconds <= 0.5) {
    whole += 1;
    return static_cast<float>(whole == 60 ? 0 : whole);
  }
  return static_cast<float>(whole + seconds / 100);
}

}  // namespace korvale
