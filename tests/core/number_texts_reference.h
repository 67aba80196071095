/*
 * Each text is built by printing a number with snprintf and then editing the decimal digits as
 * characters, so rounding and layout never go through further floating-point arithmetic. The plain
 * number text starts with a sign place, a space or a minus, and the pattern, two-digit and
 * three-digit texts all rely on that place when they cut or drop characters. Pattern formatting
 * rounds separately and falls back on the plain text on overflow. Time addition reads its fields
 * with the leading-number parser and writes them back as two-digit texts.
 */
#pragma once
// The number and time texts as first written, through printf's exact
// decimal expansion: slow, but plainly right. The differential tests hold the
// fast texts to these, byte for byte.
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace korvale::reference {

// Expects a finite, non-negative value. Sixty extra places are printed so that the first dropped
// digit alone decides: '5' or more rounds up, exact halves included. With one decimal, 2.25 gives
// digits "22" and a dropped '5', hence "2.3".
inline std::string referenceFixedAwayFromZero(double absValue, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals + 60, absValue);
  std::string s = buf;
  std::size_t point = s.find('.');
  std::string intPart = s.substr(0, point);
  std::string frac = s.substr(point + 1);
  std::string digits = intPart + frac.substr(0, static_cast<std::size_t>(decimals));
  bool roundUp = frac[static_cast<std::size_t>(decimals)] >= '5';
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0) {
      if (digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
        --i;
      } else {
        ++digits[static_cast<std::size_t>(i)];
        break;
      }
    }
    // The carry ran through nothing but nines: 99.95 to one decimal turns "999" into "000", then
    // "1000", which is split as "100.0".
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
  std::string out = digits.substr(0, intLen);
  std::size_t nz = out.find_first_not_of('0');
  out = nz == std::string::npos ? std::string("0") : out.substr(nz);
  if (decimals > 0) {
    out += '.';
    out.append(digits, intLen);
  }
  return out;
}

inline std::string referencePlainNumber(double value, int significantDigits) {
  if (value == 0 || std::isnan(value)) return " 0";
  std::string out(1, value < 0 ? '-' : ' ');
  double a = std::fabs(value);
  if (std::isinf(a)) return out.append("INF");
  char buf[64];
  // Rounding comes before the exponent is read, so a carry into a new leading digit is already
  // counted in it.
  std::snprintf(buf, sizeof buf, "%.*e", significantDigits - 1, a);
  std::string s = buf;
  std::size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits(1, s[0]);
  // With one significant digit printf writes no point, so there is nothing to append.
  if (e > 2) digits.append(s, 2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The number of digits before the point. For 123.5 it is 3 and splits "1235"; for 0.000001 it is
  // -5 and puts five zeros after the point; for 1e20 it is 21 and appends twenty zeros to "1".
  int intDigits = exponent + 1;
  if (intDigits <= 0) {
    out += '.';
    out.append(static_cast<std::size_t>(-intDigits), '0');
    out += digits;
  } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(intDigits) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(intDigits));
    out += '.';
    out.append(digits, static_cast<std::size_t>(intDigits));
  }
  return out;
}

inline std::string referencePlainNumber(double value) { return referencePlainNumber(value, 16); }

// Seven digits hide the tail that widening a float exposes: 75.4f gives " 75.4".
inline std::string referenceDisplayNumber(float value) {
  return referencePlainNumber(static_cast<double>(value), 7);
}

// The plain text is asked for only when the value does not fit.
inline std::string referenceFormatPattern(double value, std::string_view pattern,
                                          const std::function<std::string()>& plainTextOf) {
  std::size_t width = pattern.size();
  std::size_t point = pattern.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(width - point - 1);
  std::size_t intPlaces = point == std::string_view::npos ? width : point;
  std::string body = referenceFixedAwayFromZero(std::fabs(value), decimals);
  // A value that rounds to zero loses its sign, so -0.04 in "##.#" is " 0.0".
  bool isZero = body.find_first_not_of("0.") == std::string::npos;
  bool negative = value < 0 && !isZero;
  std::string intPart = body.substr(0, body.find('.'));
  // A pattern starting with the point has no place for a leading zero: 0.5 in ".##" becomes ".50".
  if (intPlaces == 0 && intPart == "0") body.erase(0, 1);
  std::size_t neededInt = (negative ? 1 : 0) + (intPlaces == 0 && intPart == "0" ? 0 : intPart.size());
  // The sign takes an integer place: -99.5 needs three where "##.#" has two. Passing this check
  // also keeps the padding subtraction below from wrapping around.
  if (neededInt > intPlaces) {
    const std::string plainText = plainTextOf();
    std::string overflow("%");
    overflow.append(plainText, plainText[0] == ' ' ? 1 : 0);
    return overflow;
  }
  std::size_t textSize = body.size() + (negative ? 1 : 0);
  std::string out(width - textSize, ' ');
  if (negative) out += '-';
  out += body;
  return out;
}

inline std::string referenceFormatPattern(double value, std::string_view pattern) {
  return referenceFormatPattern(value, pattern, [value] { return referencePlainNumber(value); });
}

// Rounding uses the widened value, but overflow shows the float's seven digits.
inline std::string referenceFormatPattern(float value, std::string_view pattern) {
  return referenceFormatPattern(static_cast<double>(value), pattern, [value] { return referenceDisplayNumber(value); });
}

inline double referenceLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string num;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
  bool point = false, digit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      num += c;
      digit = true;
    } else if (c == '.' && !point) {
      num += c;
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point counts as zero.
  if (!digit) return 0;
  return std::strtod(num.c_str(), nullptr);
}

inline std::string referenceTwoDigits(std::int64_t value) {
  std::string text = referencePlainNumber(static_cast<double>(value));
  // A single digit would otherwise keep its sign place; -3 becomes "03".
  if (value < 10) text = "0" + text.substr(text.size() - 1);
  return text.substr(text.size() - 2);
}

inline std::string referenceAddToTime(std::string_view timeIn, std::int64_t addMinutes, std::int64_t addSeconds) {
  // Bounds the sums below, so extreme arguments cannot overflow them.
  addMinutes = std::clamp(addMinutes, -INT64_C(100000), INT64_C(100000));
  addSeconds = std::clamp(addSeconds, -INT64_C(100000), INT64_C(100000));
  std::string t(timeIn);
  if (t.size() == 7) t = "0" + t;
  t.resize(8, ' ');
  std::int64_t hours = static_cast<std::int64_t>(referenceLeadingNumber(t.substr(0, 2)));
  std::int64_t minutes = static_cast<std::int64_t>(referenceLeadingNumber(t.substr(3, 2))) + addMinutes;
  std::int64_t seconds = static_cast<std::int64_t>(referenceLeadingNumber(t.substr(6, 2))) + addSeconds;
  // Upward, each unit carries at most once: 130 seconds added to "10:00:00" give "10:01:70".
  // Seconds go before minutes and minutes before hours, since each step changes the next.
  if (seconds >= 60) {
    seconds -= 60;
    minutes += 1;
  }
  if (minutes >= 60) {
    minutes -= 60;
    hours += 1;
  }
  if (hours >= 24) hours -= 24;
  if (seconds < 0) {
    // Downward, the division rounds up to borrow as many units as needed: -150 seconds borrow 3
    // minutes and leave 30.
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
  return referenceTwoDigits(hours) + ":" + referenceTwoDigits(minutes) + ":" + referenceTwoDigits(seconds);
}

inline std::string referenceToThreeDigits(std::string_view plainText) {
  std::string t(plainText);
  // Lengths 2 to 4 include the sign place, which is dropped; longer texts keep their last three
  // characters, so " 12.5" yields "2.5".
  switch (t.size()) {
    case 2: return "00" + t.substr(1);
    case 3: return "0" + t.substr(1);
    case 4: return t.substr(1);
    default: return t.size() > 3 ? t.substr(t.size() - 3) : std::string(3 - t.size(), '0') + t;
  }
}

}  // namespace korvale::reference
