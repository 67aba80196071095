#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace korvale {
namespace {

// Every rounding below is decided on the exact binary value: a double is
// mantissa * 2^exponent, so scaling it by a power of ten is a product of
// whole numbers that fits 128 bits for every value a field can hold. Values
// outside that range take the exact decimal expansion of std::to_chars.
__extension__ typedef unsigned __int128 Wide;

constexpr int kMaxPowerOfFive = 54;  // 5^54 < 2^126
constexpr std::array<Wide, kMaxPowerOfFive + 1> kPowersOfFive = [] {
  std::array<Wide, kMaxPowerOfFive + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

constexpr double kTwoToThe53 = 9007199254740992.0;  // doubles below it hold every whole number

int bitWidth(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 64 + static_cast<int>(std::bit_width(high));
  return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(v)));
}

// A positive finite double as mantissa * 2^exponent.
struct Binary {
  std::uint64_t mantissa;
  int exponent;
};

Binary decompose(double positive) {
  const auto bits = std::bit_cast<std::uint64_t>(positive);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return {fraction, -1074};  // subnormal
  return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// value * 10^power as its whole part and where its fraction stands against
// one half: -1 below, 0 exactly half, 1 above.
struct Scaled {
  Wide whole;
  int fractionAgainstHalf;
};

int compare(Wide a, Wide b) { return a < b ? -1 : (a == b ? 0 : 1); }

// value * 10^power = mantissa * 5^power * 2^(exponent + power), exactly;
// empty when the numbers would not fit 128 bits.
std::optional<Scaled> timesPowerOfTen(Binary value, int power) {
  if (std::abs(power) > kMaxPowerOfFive) return std::nullopt;
  Wide numerator = value.mantissa;
  Wide denominator = 1;
  if (power >= 0) {
    const Wide five = kPowersOfFive[static_cast<std::size_t>(power)];
    if (bitWidth(numerator) + bitWidth(five) > 127) return std::nullopt;
    numerator *= five;
  } else {
    denominator = kPowersOfFive[static_cast<std::size_t>(-power)];
  }
  const int twos = value.exponent + power;
  if (twos >= 0) {
    if (bitWidth(numerator) + twos > 127) return std::nullopt;
    numerator <<= twos;
  } else if (denominator == 1) {  // a power of two below: a shift
    const int shift = -twos;
    if (shift >= 128) return Scaled{0, -1};  // the numerator is below 2^127
    const Wide one = 1;
    const Wide remainder = numerator & ((one << shift) - 1);
    return Scaled{numerator >> shift, compare(remainder, one << (shift - 1))};
  } else {
    if (bitWidth(denominator) - twos > 126) return std::nullopt;
    denominator <<= -twos;
  }
  if (denominator == 1) return Scaled{numerator, -1};
  return Scaled{numerator / denominator, compare(2 * (numerator % denominator), denominator)};
}

// A positive finite value rounded to `count` significant digits, exact
// halves to the even neighbour (as printf's %e rounds):
// value ~ digits * 10^(exponent - count + 1), 10^(count-1) <= digits < 10^count.
struct Significant {
  std::uint64_t digits;
  int exponent;
};

std::optional<Significant> roundToSignificant(double positive, int count) {
  const Binary value = decompose(positive);
  const int binaryExponent = value.exponent + bitWidth(value.mantissa) - 1;
  int exponent = (binaryExponent * 78913) >> 18;  // about floor(log10(value)); checked below
  const std::uint64_t lowest = kPowersOfTen[static_cast<std::size_t>(count - 1)];
  const std::uint64_t limit = kPowersOfTen[static_cast<std::size_t>(count)];
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::optional<Scaled> scaled = timesPowerOfTen(value, count - 1 - exponent);
    if (!scaled) return std::nullopt;
    if (scaled->whole >= limit) {
      ++exponent;
      continue;
    }
    if (scaled->whole < lowest) {
      --exponent;
      continue;
    }
    auto digits = static_cast<std::uint64_t>(scaled->whole);
    if (scaled->fractionAgainstHalf > 0 || (scaled->fractionAgainstHalf == 0 && digits % 2 == 1)) ++digits;
    if (digits == limit) {
      digits = lowest;
      ++exponent;
    }
    return Significant{digits, exponent};
  }
  return std::nullopt;
}

// The sign place and the significant digits (no trailing zeros) laid out in
// fixed notation; the first digit stands for 10^exponent.
std::string layOutPlain(char sign, std::string_view digits, int exponent) {
  const auto count = digits.size();
  const int intDigits = exponent + 1;
  std::string out;
  if (intDigits <= 0) {
    const auto zeros = static_cast<std::size_t>(-intDigits);
    out.resize(2 + zeros + count);
    out[0] = sign;
    out[1] = '.';
    std::fill_n(out.begin() + 2, zeros, '0');
    digits.copy(out.data() + 2 + zeros, count);
  } else if (static_cast<std::size_t>(intDigits) >= count) {
    out.resize(1 + static_cast<std::size_t>(intDigits), '0');
    out[0] = sign;
    digits.copy(out.data() + 1, count);
  } else {
    const auto split = static_cast<std::size_t>(intDigits);
    out.resize(2 + count);
    out[0] = sign;
    digits.copy(out.data() + 1, split);
    out[1 + split] = '.';
    digits.copy(out.data() + 2 + split, count - split, split);
  }
  return out;
}

std::string_view withoutTrailingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.remove_suffix(1);
  return digits;
}

// Any digit count, any magnitude: the exact expansion "d.ddde+XX".
std::string plainFromExpansion(char sign, double positive, int significantDigits) {
  std::string buf(static_cast<std::size_t>(std::max(significantDigits, 7)) + 32, '\0');
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), positive, std::chars_format::scientific,
                                    significantDigits - 1);
  const std::string_view s(buf.data(), static_cast<std::size_t>(result.ptr - buf.data()));
  const std::size_t e = s.find('e');
  std::string digits(1, s[0]);
  if (e > 2) digits.append(s.substr(2, e - 2));
  const bool negativeExponent = s[e + 1] == '-';
  int exponent = 0;
  std::from_chars(s.data() + e + 2, s.data() + s.size(), exponent);
  return layOutPlain(sign, withoutTrailingZeros(digits), negativeExponent ? -exponent : exponent);
}

}  // namespace

std::string plainNumber(double value, int significantDigits) {
  if (value == 0 || std::isnan(value)) return " 0";
  const char sign = value < 0 ? '-' : ' ';
  const double a = std::fabs(value);
  if (std::isinf(a)) return std::string(1, sign) + "INF";
  if (significantDigits >= 1 && significantDigits <= 17) {
    char buf[24];
    if (a < kTwoToThe53) {
      const auto whole = static_cast<std::uint64_t>(a);
      if (static_cast<double>(whole) == a && whole < kPowersOfTen[static_cast<std::size_t>(significantDigits)]) {
        buf[0] = sign;
        const auto end = std::to_chars(buf + 1, buf + sizeof buf, whole).ptr;
        return std::string(buf, end);
      }
    }
    if (const std::optional<Significant> rounded = roundToSignificant(a, significantDigits)) {
      const auto end = std::to_chars(buf, buf + sizeof buf, rounded->digits).ptr;
      return layOutPlain(sign, withoutTrailingZeros(std::string_view(buf, static_cast<std::size_t>(end - buf))),
                         rounded->exponent);
    }
  }
  return plainFromExpansion(sign, a, significantDigits);
}

std::string plainNumber(double value) { return plainNumber(value, 16); }

std::string displayNumber(float value) { return plainNumber(static_cast<double>(value), 7); }

namespace {

// |value| * 10^decimals rounded half away from zero, when it fits 64 bits.
std::optional<std::uint64_t> scaledAwayFromZero(double absValue, int decimals) {
  if (!std::isfinite(absValue) || decimals > 19) return std::nullopt;
  if (absValue == 0) return 0;
  const std::optional<Scaled> scaled = timesPowerOfTen(decompose(absValue), decimals);
  if (!scaled) return std::nullopt;
  const Wide rounded = scaled->whole + (scaled->fractionAgainstHalf >= 0 ? 1 : 0);
  if (rounded > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(rounded);
}

// The same from the exact decimal expansion, for what the fast path leaves:
// huge values, many decimals, and NaN and the infinities, whose texts
// ("nan", "inf") pass through unchanged apart from the rounding step.
std::string fixedFromExpansion(double absValue, int decimals) {
  const int precision = decimals + 60;
  std::string buf(static_cast<std::size_t>(precision) + 400, '\0');
  const auto result =
      std::to_chars(buf.data(), buf.data() + buf.size(), absValue, std::chars_format::fixed, precision);
  buf.resize(static_cast<std::size_t>(result.ptr - buf.data()));
  const std::size_t point = buf.find('.');
  const std::string intPart = buf.substr(0, point);
  const std::string frac = buf.substr(point + 1);
  std::string digits = intPart + frac.substr(0, static_cast<std::size_t>(decimals));
  const std::size_t decider = static_cast<std::size_t>(decimals);
  if (decider < frac.size() && frac[decider] >= '5') {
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
  const std::size_t intLen = digits.size() >= decider ? digits.size() - decider : 0;
  std::string out = digits.substr(0, intLen);
  const std::size_t nonZero = out.find_first_not_of('0');
  out = nonZero == std::string::npos ? std::string("0") : out.substr(nonZero);
  if (decimals > 0) {
    out += '.';
    out.append(digits, intLen);
  }
  return out;
}

// `plainText` gives the value's plain text, needed only when it does not fit.
template <typename PlainText>
std::string throughPattern(double value, std::string_view pattern, PlainText plainText) {
  const std::size_t width = pattern.size();
  const std::size_t point = pattern.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(width - point - 1);
  const std::size_t intPlaces = point == std::string_view::npos ? width : point;

  // The rounded |value|: integer digits ("0" for none), point, decimals.
  std::string_view body;
  char buf[48];
  std::string expanded;
  bool isZero = false;
  bool intIsZero = false;
  std::size_t intSize = 0;
  if (const std::optional<std::uint64_t> scaled = scaledAwayFromZero(std::fabs(value), decimals)) {
    const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
    const std::uint64_t intPart = *scaled / unit;
    char* end = std::to_chars(buf, buf + 24, intPart).ptr;
    intSize = static_cast<std::size_t>(end - buf);
    if (decimals > 0) {
      *end++ = '.';
      std::uint64_t fraction = *scaled % unit;
      for (int i = decimals - 1; i >= 0; --i) {
        end[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      end += decimals;
    }
    body = std::string_view(buf, static_cast<std::size_t>(end - buf));
    isZero = *scaled == 0;
    intIsZero = intPart == 0;
  } else {
    expanded = fixedFromExpansion(std::fabs(value), decimals);
    body = expanded;
    isZero = body.find_first_not_of("0.") == std::string_view::npos;
    const std::string_view intPart = body.substr(0, body.find('.'));
    intIsZero = intPart == "0";
    intSize = intPart.size();
  }

  const bool negative = value < 0 && !isZero;
  const bool noPlaceForZero = intPlaces == 0 && intIsZero;
  if (noPlaceForZero) body.remove_prefix(1);
  const std::size_t neededInt = (negative ? 1 : 0) + (noPlaceForZero ? 0 : intSize);
  if (neededInt > intPlaces) {
    const std::string text = plainText();
    std::string overflow("%");
    overflow.append(text, text[0] == ' ' ? 1 : 0);
    return overflow;
  }
  const std::size_t textSize = body.size() + (negative ? 1 : 0);
  const std::size_t padding = width > textSize ? width - textSize : 0;
  std::string out(padding + textSize, ' ');
  if (negative) out[padding] = '-';
  body.copy(out.data() + padding + (negative ? 1 : 0), body.size());
  return out;
}

}  // namespace

std::string formatPattern(double value, std::string_view pattern) {
  return throughPattern(value, pattern, [value] { return plainNumber(value); });
}

std::string formatPattern(float value, std::string_view pattern) {
  return throughPattern(static_cast<double>(value), pattern, [value] { return displayNumber(value); });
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

double roundedLeadingNumber(std::string_view text, int places) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string whole, fraction;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      (point ? fraction : whole) += c;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (whole.empty() && fraction.empty()) return 0;
  const auto kept = static_cast<std::size_t>(std::max(places, 0));
  const std::string dropped = fraction.size() > kept ? fraction.substr(kept) : std::string();
  fraction.resize(kept, '0');
  // The digits of the value times 10^places, then one more where the
  // dropped part goes up: at a half or more for a positive number, above
  // a half for a negative one (floor(x + 0.5) rounds halves towards +inf).
  std::string digits = (whole.empty() ? "0" : whole) + fraction;
  const bool half = !dropped.empty() && dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos;
  const bool aboveHalf = !dropped.empty() && dropped[0] >= '5' && !half;
  if (aboveHalf || (half && !negative)) {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[k - 1];
    }
  }
  if (digits.find_first_not_of('0') == std::string::npos) return 0;
  std::string number = negative ? "-" : "";
  number += digits.substr(0, digits.size() - kept) + "." + digits.substr(digits.size() - kept);
  return std::strtod(number.c_str(), nullptr);
}

std::int64_t roundHalfEven(double value) { return std::llrint(value); }

}  // namespace korvale
