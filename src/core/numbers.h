#pragma once
// Number texts shared by every screen, printout and file: the plain number
// text, the "###.#" patterns, and reading the number a text begins with.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

// Sign place ("-" or a blank), then the digits: whole numbers without a
// point, other values with up to 16 significant digits, no trailing zeros and
// no "0" before the point ([ 5], [-12.5], [ .5]). No trailing blank.
// This is the form of the exercise files: a float is written from its exact
// value, so 12.3 stored in single precision gives [ 12.30000019073486].
std::string plainNumber(double value);
inline std::string plainNumber(float value) { return plainNumber(static_cast<double>(value)); }
std::string plainNumber(double value, int significantDigits);

// A single-precision value as the screen and the printer show it: the plain
// form with the 7 significant digits the value holds (75.4, not
// 75.40000152587891).
std::string displayNumber(float value);

// As printed on the screen or the printer: the number and one blank.
inline std::string printedNumber(float value) { return displayNumber(value) + " "; }

// The value through a pattern such as "##.#": rounded to the pattern's
// decimals by its exact value, halves away from zero, right-aligned; "%" and
// the plain text when it does not fit.
// A float that does not fit gives "%" and its displayNumber digits.
std::string formatPattern(double value, std::string_view pattern);
std::string formatPattern(float value, std::string_view pattern);

// The decimal number a text begins with (leading blanks skipped, a sign,
// digits and one point); 0 when it begins with none.
double leadingNumber(std::string_view text);

// leadingNumber rounded to `places` decimals from the digits as written,
// halves up as floor(x * 10^places + 0.5) would round the exact decimal:
// "15.445" gives 15.45, where the single-precision value of 15.445 (a
// little below it) would give 15.44. The result is the double nearest to
// the rounded decimal; infinite when the digits are too many for one.
double roundedLeadingNumber(std::string_view text, int places);

// A real used as a whole number: nearest, halves to the even neighbour.
std::int64_t roundHalfEven(double value);

}  // namespace korvale
