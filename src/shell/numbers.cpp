/*
 * Converts between numbers and the texts shown on screen or typed by the user. Plain texts carry a
 * leading blank or minus and no needless zeros; pattern texts are right-aligned to a fixed width.
 * The pattern functions round through a decimal string and fall back to the plain text when the
 * value does not fit. Reading accepts just the numeric start of a text.
 */
#include "shell/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvale {
namespace {

// Exact decimal digits of |value| in fixed notation with `decimals` places,
// rounded half away from zero (printf rounds exact ties to even, so work
// from a longer exact expansion).
std::string fixedAwayFromZero(double absValue, int decimals) {
  // A double has at most 309 integer digits, so with the point and 60 extra places the buffer
  // holds up to 141 decimals.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals + 60, absValue);
  std::string s = buf;
  std::size_t point = s.find('.');
  std::string intPart = s.substr(0, point);
  std::string frac = s.substr(point + 1);
  std::string digits = intPart + frac.substr(0, static_cast<std::size_t>(decimals));
  // The first dropped digit decides: 0.125 with two decimals keeps '012', sees '5' and becomes
  // 0.13.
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
    // The carry ran through every digit: 9.99 with one decimal goes from '99' to '00' to '100',
    // read as 10.0.
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
  std::string out = digits.substr(0, intLen);
  // strip leading zeros of the integer part, keep one
  std::size_t nz = out.find_first_not_of('0');
  out = nz == std::string::npos ? std::string("0") : out.substr(nz);
  if (decimals > 0) {
    out += '.';
    out.append(digits, intLen);
  }
  return out;
}

}  // namespace

std::string plainNumber(double value, int significantDigits) {
  if (value == 0 || std::isnan(value)) return " 0";
  std::string out(1, value < 0 ? '-' : ' ');
  double a = std::fabs(value);
  if (std::isinf(a)) return out.append("INF");
  // The significant digits, then written out in fixed notation.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", significantDigits - 1, a);
  std::string s = buf;  // d.ddd...e[+-]XX
  std::size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits(1, s[0]);
  // With one significant digit there is no point, and 'e' follows the first digit directly.
  if (e > 2) digits.append(s, 2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Tells where the point goes: 0.05 has -1, giving ' .05'; 12.5 has 2, giving ' 12.5'; 1500 has 4
  // with digits '15', giving ' 1500'.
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

std::string plainNumber(double value) { return plainNumber(value, 16); }

// Seven digits hide the float's conversion error: 0.1f prints as ' .1', not as .1000000014901161.
std::string displayNumber(float value) { return plainNumber(static_cast<double>(value), 7); }

namespace {

// Only the pattern's length and the place of its point count; the other characters are not
// examined.
std::string formatPattern(double value, std::string_view pattern, const std::string& plainText) {
  std::size_t width = pattern.size();
  std::size_t point = pattern.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(width - point - 1);
  std::size_t intPlaces = point == std::string_view::npos ? width : point;
  std::string body = fixedAwayFromZero(std::fabs(value), decimals);
  bool isZero = body.find_first_not_of("0.") == std::string::npos;
  // The sign is decided after rounding, so -0.04 in '##.#' gives ' 0.0' without a minus.
  bool negative = value < 0 && !isZero;
  std::string intPart = body.substr(0, body.find('.'));
  if (intPlaces == 0 && intPart == "0") body.erase(0, 1);  // no place for the "0"
  std::size_t neededInt = (negative ? 1 : 0) + (intPlaces == 0 && intPart == "0" ? 0 : intPart.size());
  if (neededInt > intPlaces) {
    // A value too wide is shown in full behind a percent sign, beyond the pattern's width: 123 in
    // '##' gives '%123'.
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

}  // namespace

std::string formatPattern(double value, std::string_view pattern) {
  return formatPattern(value, pattern, plainNumber(value));
}

std::string formatPattern(float value, std::string_view pattern) {
  return formatPattern(static_cast<double>(value), pattern, displayNumber(value));
}

// Stops at the first character that does not fit: '12.5.3' gives 12.5, '1E5' gives 1, and a text
// without digits gives 0.
double leadingNumber(std::string_view text) {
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
  if (!digit) return 0;
  return std::strtod(num.c_str(), nullptr);
}

// Under the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
long roundHalfEven(double value) { return std::lrint(value); }

}  // namespace korvale
