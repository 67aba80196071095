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
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
  std::string out = digits.substr(0, intLen);
  // strip leading zeros of the integer part, keep one
  std::size_t nz = out.find_first_not_of('0');
  out = nz == std::string::npos ? "0" : out.substr(nz);
  if (decimals > 0) out += "." + digits.substr(intLen);
  return out;
}

}  // namespace

std::string plainNumber(double value) {
  if (value == 0 || std::isnan(value)) return " 0";
  std::string sign = value < 0 ? "-" : " ";
  double a = std::fabs(value);
  if (std::isinf(a)) return sign + "INF";
  // 16 significant digits, then written out in fixed notation.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", a);
  std::string s = buf;  // d.ddddddddddddddde[+-]XX
  std::size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  int intDigits = exponent + 1;
  if (intDigits <= 0) {
    out = "." + std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
  } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(intDigits) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(intDigits)) + "." +
          digits.substr(static_cast<std::size_t>(intDigits));
  }
  return sign + out;
}

std::string formatPattern(double value, std::string_view pattern) {
  std::size_t width = pattern.size();
  std::size_t point = pattern.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(width - point - 1);
  std::size_t intPlaces = point == std::string_view::npos ? width : point;
  std::string body = fixedAwayFromZero(std::fabs(value), decimals);
  bool isZero = body.find_first_not_of("0.") == std::string::npos;
  bool negative = value < 0 && !isZero;
  std::string intPart = body.substr(0, body.find('.'));
  if (intPlaces == 0 && intPart == "0") body = body.substr(1);  // no place for the "0"
  std::string text = (negative ? "-" : "") + body;
  std::size_t neededInt = (negative ? 1 : 0) + (intPlaces == 0 && intPart == "0" ? 0 : intPart.size());
  if (neededInt > intPlaces) return "%" + plainNumber(value).substr(value < 0 ? 0 : 1);
  return std::string(width - text.size(), ' ') + text;
}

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

long roundHalfEven(double value) { return std::lrint(value); }

}  // namespace korvale
