// The fast number and time texts against the slow exact ones they replace,
// over generated values: exact ties, the binary neighbours of every rounding
// edge, negative values, the range of every field, huge and tiny values, NaN
// and infinities. Every text must match byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "navcalc/flight_plan.h"
#include "navcalc/wind_triangle.h"
#include "core/number_texts_reference.h"
#include "core/numbers.h"
#include "core/time_text.h"

namespace korvale {
namespace {

using namespace reference;

// The tie numerators outgrow 64 bits: 5^30 is about 9.3e20, and 2 * 10^16 times 5^20 about 1.9e30.
// __extension__ keeps pedantic builds from warning about the type.
__extension__ typedef unsigned __int128 U128;

// Names an input without loss: %a shows the exact bits in hexadecimal, and 17 significant digits
// are enough to read the same double back.
std::string exact(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a (%.17g)", v, v);
  return buf;
}

// Counts the differences and shows the first few.
class Differences {
 public:
  explicit Differences(std::string what) : what_(std::move(what)) {}
  // The verdict falls when the object leaves its scope. Demanding at least one comparison keeps a
  // test from passing on an empty sample.
  ~Differences() {
    EXPECT_GT(compared_, 0u) << what_;
    EXPECT_EQ(differences_, 0u) << what_ << ": " << differences_ << " of " << compared_ << " differ";
  }
  // A copy would report the same counts a second time when destroyed.
  Differences(const Differences&) = delete;
  Differences& operator=(const Differences&) = delete;

  // The input comes as a callback, so its description is built just for the differences that are
  // printed, not for each of the many matching values.
  void compare(const std::string& fast, const std::string& slow, const std::function<std::string()>& input) {
    ++compared_;
    if (fast == slow) return;
    // The counter goes up first, so differences 1 to 8 are printed and later ones are merely
    // counted for the total in the destructor.
    if (++differences_ <= 8)
      ADD_FAILURE() << what_ << " of " << input() << ": [" << fast << "], expected [" << slow << "]";
  }

 private:
  std::string what_;
  std::size_t compared_ = 0;
  std::size_t differences_ = 0;
};

// Appends x and the next `steps` representable values on either side, 2 * steps + 1 in all. At an
// infinity nextafter stays where it is, so the ends of the range need no special case.
template <typename Real>
void addWithNeighbours(std::vector<Real>& out, Real x, int steps) {
  out.push_back(x);
  Real up = x, down = x;
  for (int i = 0; i < steps; ++i) {
    up = std::nextafter(up, std::numeric_limits<Real>::infinity());
    down = std::nextafter(down, -std::numeric_limits<Real>::infinity());
    out.push_back(up);
    out.push_back(down);
  }
}

template <typename Real>
Real parseReal(const std::string& text) {
  // A float is read directly with strtof; reading a double and narrowing it would round twice and
  // could land on the wrong neighbour.
  if constexpr (std::is_same_v<Real, float>) {
    return std::strtof(text.c_str(), nullptr);
  } else {
    return std::strtod(text.c_str(), nullptr);
  }
}

template <typename Real>
constexpr int kMantissaBits = std::numeric_limits<Real>::digits;  // 24 or 53

// Values whose exact binary value lies exactly half-way between two numbers
// of `digits` significant digits: (2D + 1) / 2 * 10^k with D of `digits`
// digits, written as an odd c * 2^-(j + 1) where c * 5^j = 2D + 1.
template <typename Real>
void addSignificantTies(std::vector<Real>& out, int digits, std::mt19937_64& rng) {
  U128 low = 2, high = 20;  // 2D + 1 lies in [2 * 10^(digits-1), 2 * 10^digits)
  for (int i = 1; i < digits; ++i) {
    low *= 10;
    high *= 10;
  }
  // Below this limit a whole number converts to Real without rounding. A larger c could be
  // rounded, and the value would no longer be a tie.
  const U128 mantissaLimit = U128{1} << kMantissaBits<Real>;
  // j stands for -k of the formula above. With 7 digits, j = 1 and 2D + 1 = 2000005, c is 400001
  // and the value 400001 / 4 = 100000.25, half-way between 100000.2 and 100000.3.
  for (int j = -20; j <= 30; ++j) {
    U128 five = 1;
    for (int i = 0; i < std::abs(j); ++i) five *= 5;
    for (int rep = 0; rep < 12; ++rep) {
      U128 c;
      if (j >= 0) {
        // The smallest and largest c whose product with 5^j stays inside the range of 2D + 1: the
        // lower bound is rounded up, the upper one down.
        U128 cLow = (low + five - 1) / five, cHigh = (high - 1) / five;
        // 5^j has outgrown the range. With 7 digits this starts at j = 11, where 19999999 /
        // 48828125 gives cHigh = 0 while cLow is 1.
        if (cHigh < cLow) break;
        std::uniform_int_distribution<std::uint64_t> pick(0, static_cast<std::uint64_t>(cHigh - cLow));
        c = cLow + pick(rng);
        // 2D + 1 is odd, so c must be odd too. An even pick moves up by one, or down when it
        // already sits at the top.
        if (c % 2 == 0) c = c + 1 <= cHigh ? c + 1 : c - 1;
        // Moving down can leave the range when cLow and cHigh are the same even number; that pick
        // is dropped.
        if (c < cLow) continue;
      } else {
        std::uniform_int_distribution<std::uint64_t> pick(0, static_cast<std::uint64_t>((high - low) / 2 - 1));
        // For a negative j the power of five moves to the other side and multiplies. The largest
        // pick gives 2D + 1 = high - 1, so the range is never left.
        c = (low + 1 + 2 * U128{pick(rng)}) * five;  // odd 2D + 1, times 5^-j
      }
      if (c >= mantissaLimit) continue;
      Real x = std::ldexp(static_cast<Real>(static_cast<std::uint64_t>(c)), -(j + 1));
      if (x == 0 || std::isinf(x)) continue;
      addWithNeighbours(out, x, 2);
      addWithNeighbours(out, -x, 1);
    }
  }
}

// The binary neighbours of decimal half-way points: "D5e<k>" read as the
// nearest binary value, for random D of `digits` digits and the carry edge
// of all nines.
template <typename Real>
void addDecimalMidpoints(std::vector<Real>& out, int digits, int minExponent, int maxExponent, std::mt19937_64& rng) {
  std::uniform_int_distribution<int> digit(0, 9);
  for (int k = minExponent; k <= maxExponent; ++k) {
    for (int rep = 0; rep < 2; ++rep) {
      // The first round takes all nines, where rounding up carries through every digit and makes
      // the number one digit longer: 99999995 to seven digits becomes 1e8.
      std::string d = rep == 0 ? std::string(static_cast<std::size_t>(digits), '9') : std::string();
      if (rep != 0) {
        // The leading digit is drawn from 1 to 9, since a leading zero would leave D with fewer
        // digits than asked for.
        d += static_cast<char>('1' + digit(rng) % 9);
        while (d.size() < static_cast<std::size_t>(digits)) d += static_cast<char>('0' + digit(rng));
      }
      Real x = parseReal<Real>(d + "5e" + std::to_string(k));
      // The top exponents can pass the range of Real: 99999995e31 is infinite as a float.
      // Neighbours of infinity or zero would add nothing about midpoints.
      if (x == 0 || std::isinf(x)) continue;
      addWithNeighbours(out, x, 2);
    }
  }
}

// Builds the general sample, from special values and range edges to ties, midpoints and random
// values. The fixed seed gives the same sample on each run of a build, so a reported difference
// can be met again.
template <typename Real>
std::vector<Real> realSample(std::uint64_t seed) {
  using Limits = std::numeric_limits<Real>;
  std::mt19937_64 rng(seed);
  // Negative zero has to be written as -Real{0}: the integer -0 has no sign to pass on.
  std::vector<Real> out = {0,
                           -Real{0},
                           Limits::quiet_NaN(),
                           -Limits::quiet_NaN(),
                           Limits::infinity(),
                           -Limits::infinity(),
                           Limits::max(),
                           -Limits::max(),
                           Limits::min(),
                           Limits::denorm_min(),
                           -Limits::denorm_min()};
  for (int i = -1000; i <= 1000; ++i) out.push_back(static_cast<Real>(i));
  // A decimal text changes its length at the powers of ten. Starting 8 below min_exponent10 takes
  // the loop into the subnormals, down to 1e-45 for float.
  for (int e = Limits::min_exponent10 - 8; e <= Limits::max_exponent10; ++e)
    addWithNeighbours(out, parseReal<Real>("1e" + std::to_string(e)), 2);
  // The spacing of binary values changes at each power of two. The first exponent is that of the
  // smallest subnormal, -149 for float and -1074 for double.
  for (int e = Limits::min_exponent - Limits::digits; e < Limits::max_exponent; ++e)
    addWithNeighbours(out, std::ldexp(Real{1}, e), 1);
  // The whole-number limit of the mantissa and of 10^digits.
  for (int e = 20; e <= 70; ++e) addWithNeighbours(out, std::ldexp(Real{1}, e) - 1, 3);
  for (int digits : {7, 16}) addSignificantTies(out, digits, rng);
  addDecimalMidpoints(out, 7, Limits::min_exponent10 - 5, Limits::max_exponent10 - 7, rng);
  if constexpr (std::is_same_v<Real, double>)
    addDecimalMidpoints(out, 16, Limits::min_exponent10 - 5, Limits::max_exponent10 - 16, rng);
  addDecimalMidpoints(out, 9, -12, 12, rng);
  // Whole bit patterns: every magnitude, NaNs with payloads, subnormals.
  using Bits = std::conditional_t<std::is_same_v<Real, float>, std::uint32_t, std::uint64_t>;
  // Uniform bits spread the values evenly over the exponents, whereas a uniform draw over the
  // numeric range would hardly ever give a small one.
  std::uniform_int_distribution<Bits> bits;
  for (int i = 0; i < 8000; ++i) out.push_back(std::bit_cast<Real>(bits(rng)));
  // Values as an exercise holds them: tenths, hundredths, up to a million.
  std::uniform_int_distribution<std::int64_t> whole(-10000000, 10000000);
  // The remainders keep the sign of n and hold the hundredths below 1000 and the thousandths below
  // 10. Since n stays under 2^24, even a float holds it exactly and just the division rounds.
  for (int i = 0; i < 3000; ++i) {
    const std::int64_t n = whole(rng);
    out.push_back(static_cast<Real>(n) / 10);
    out.push_back(static_cast<Real>(n % 100000) / 100);
    out.push_back(static_cast<Real>(n % 10000) / 1000);
  }
  return out;
}

// Built on the first call and then shared by the tests. The floats widen exactly, so they add
// doubles whose low mantissa bits are zero.
const std::vector<double>& doubles() {
  static const std::vector<double> sample = [] {
    std::vector<double> v = realSample<double>(1);
    for (float f : realSample<float>(2)) v.push_back(static_cast<double>(f));
    return v;
  }();
  return sample;
}

// Uses a seed of its own, so the random floats here are not those already widened into doubles().
const std::vector<float>& floats() {
  static const std::vector<float> sample = realSample<float>(3);
  return sample;
}

TEST(NumberTextsDiffer, PlainNumberMatchesTheExactExpansion) {
  Differences plain("plainNumber");
  for (double v : doubles()) plain.compare(plainNumber(v), referencePlainNumber(v), [v] { return exact(v); });
  Differences display("displayNumber");
  for (float v : floats())
    display.compare(displayNumber(v), referenceDisplayNumber(v), [v] { return exact(static_cast<double>(v)); });
  // Every fifth double is narrowed as well, which gives the float text inputs that come out of a
  // rounding.
  for (std::size_t i = 0; i < doubles().size(); i += 5) {
    const double v = doubles()[i];
    // Converting a finite double beyond the float range is undefined, so it is skipped, and
    // infinities with it. A NaN fails the comparison and goes on to be checked.
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) continue;
    const auto f = static_cast<float>(v);
    display.compare(displayNumber(f), referenceDisplayNumber(f), [f] { return exact(static_cast<double>(f)); });
  }
}

TEST(NumberTextsDiffer, PlainNumberOfOtherDigitCounts) {
  Differences differences("plainNumber with a digit count");
  const std::vector<double>& sample = doubles();
  // The counts include no digits at all and more than the 17 a double needs; 10^25 does not even
  // fit into 64 bits.
  for (int digits : {0, 1, 2, 9, 15, 17, 18, 25}) {
    for (std::size_t i = 0; i < sample.size(); i += 41) {
      const double v = sample[i];
      differences.compare(plainNumber(v, digits), referencePlainNumber(v, digits),
                          [v, digits] { return exact(v) + " to " + std::to_string(digits) + " digits"; });
    }
  }
}

// Values through every pattern shape: exact halves of the last place, their
// neighbours, the decimal half-way points as stored, the edges where the
// field overflows, and the general sample.
template <typename Real>
std::vector<Real> patternSample(int decimals, int intPlaces, int share, std::mt19937_64& rng) {
  std::vector<Real> out;
  const Real scale = std::pow(Real{10}, static_cast<Real>(decimals));
  // Half a unit of the last place shown, 0.005 with two decimals: the distance from a shown value
  // to its rounding edge.
  const Real halfStep = Real{1} / (2 * scale);
  // c starts odd and moves by an even step, so it stays odd. With two decimals 1 / 8 = 0.125 is a
  // tie, while 2 / 8 = 0.25 would be shown exactly.
  for (std::int64_t c = -401; c <= 401; c += 2 * share) {  // c / 2^(decimals+1): a tie in the last place
    Real x = std::ldexp(static_cast<Real>(c), -(decimals + 1));
    addWithNeighbours(out, x, 1);
  }
  // These midpoints are mostly not exact in binary. With n = 1 and two decimals the text is 15e-3,
  // and the stored neighbour of 0.015 decides which way it rounds.
  for (std::int64_t n = -150; n <= 150; n += share)
    addWithNeighbours(out, parseReal<Real>(std::to_string(n) + "5e-" + std::to_string(decimals + 1)), 2);
  std::uniform_int_distribution<std::int64_t> wide(-99999999, 99999999);
  for (int i = 0; i < 150 / share; ++i) {
    const std::int64_t n = wide(rng);
    addWithNeighbours(out, parseReal<Real>(std::to_string(n) + "5e-" + std::to_string(decimals + 1)), 1);
    // Setting the lowest bit makes the numerator odd, negative ones included. A float rounds
    // numerators past 2^24, so some of its values are no longer ties.
    addWithNeighbours(out, std::ldexp(static_cast<Real>(n | 1), -(decimals + 1)), 1);
  }
  // For ##.# the middle round has top = 100 and tries 100, 99.95 and 99.9; at 99.95 rounding
  // carries into a third whole digit. The lower bound of 0 serves patterns that begin with the
  // point.
  for (int places = std::max(intPlaces - 1, 0); places <= intPlaces + 1; ++places) {
    const Real top = std::pow(Real{10}, static_cast<Real>(places));
    for (Real edge : {top, top - halfStep, top - 2 * halfStep}) {
      addWithNeighbours(out, edge, 3);
      addWithNeighbours(out, -edge, 3);
    }
  }
  // The written return type hands back a reference to the shared sample; a deduced one would copy
  // the whole vector for each pattern.
  const std::vector<Real>& general = []() -> const std::vector<Real>& {
    if constexpr (std::is_same_v<Real, float>) {
      return floats();
    } else {
      return doubles();
    }
  }();
  for (std::size_t i = 0; i < general.size(); i += 151 * static_cast<std::size_t>(share)) out.push_back(general[i]);
  return out;
}

TEST(NumberTextsDiffer, FormatPatternMatchesTheExactExpansion) {
  // The patterns in use, and the other shapes a pattern can take.
  // The patterns in use with the whole sample, other shapes with a part.
  const std::pair<const char*, int> patterns[] = {
      {"###", 1}, {"####", 1}, {"######", 1}, {"##.#", 1}, {"###.#", 1}, {"##.##", 1}, {"###.##", 1},
      {"#", 4},   {".#", 4},   {".##", 4},    {"#.###", 4}, {"##########.#####", 4}};
  // One generator runs through all patterns, so adding or moving a pattern changes the random
  // values of those after it.
  std::mt19937_64 rng(4);
  Differences ofDoubles("formatPattern of a double");
  Differences ofFloats("formatPattern of a float");
  for (const auto& [pattern, share] : patterns) {
    const std::string p = pattern;
    const std::size_t point = p.find('.');
    // Both counts come from the place of the point: ##.## has it at index 2 of 5 characters,
    // giving two decimals and two whole places. Without a point the whole pattern is whole places.
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(p.size() - point - 1);
    const int intPlaces = static_cast<int>(point == std::string_view::npos ? p.size() : point);
    // With more than three decimals the first texts read past the end of
    // "nan" and "inf": nothing to compare there.
    auto comparable = [decimals](auto v) { return decimals <= 3 || std::isfinite(v); };
    for (double v : patternSample<double>(decimals, intPlaces, share, rng))
      if (comparable(v))
        ofDoubles.compare(formatPattern(v, p), referenceFormatPattern(v, p),
                          [v, &p] { return exact(v) + " through " + p; });
    for (float v : patternSample<float>(decimals, intPlaces, share, rng))
      if (comparable(v))
        ofFloats.compare(formatPattern(v, p), referenceFormatPattern(v, p),
                         [v, &p] { return exact(static_cast<double>(v)) + " through " + p; });
  }
}

TEST(NumberTextsDiffer, TwoDigitsOverTheWholeRange) {
  Differences differences("twoDigits");
  std::vector<std::int64_t> values;
  for (std::int64_t v = -20000; v <= 20000; ++v) values.push_back(v);
  for (std::int64_t p = 10;; p *= 10) {
    for (std::int64_t d : {-INT64_C(2), -INT64_C(1), INT64_C(0), INT64_C(1), INT64_C(2)}) {
      values.push_back(p + d);
      values.push_back(-(p + d));
    }
    // Checked before p grows: the last power is 10^18, and another factor of ten would overflow.
    if (p > std::numeric_limits<std::int64_t>::max() / 10) break;
  }
  // From 2^53 on a double no longer holds every whole number, so these values would expose a
  // detour through one.
  for (int e = 50; e <= 62; ++e)
    for (std::int64_t d = -3; d <= 3; ++d) {
      values.push_back((INT64_C(1) << e) + d);
      values.push_back(-((INT64_C(1) << e) + d));
    }
  values.push_back(std::numeric_limits<std::int64_t>::max());
  // The minimum has no positive counterpart and cannot come from negating a value, so it is added
  // by itself.
  values.push_back(std::numeric_limits<std::int64_t>::min());
  values.push_back(std::numeric_limits<std::int64_t>::min() + 1);
  for (std::int64_t v : values) differences.compare(twoDigits(v), referenceTwoDigits(v), [v] { return std::to_string(v); });
}

// Bytes that read differently at the start of a number field.
constexpr std::array<char, 18> kFieldChars = {'0', '1', '5', '9', ' ', '-', '+', '.', ':', 'e',
                                              'x', '\t', '\0', '/', static_cast<char>(0x80),
                                              static_cast<char>(0xFF), '3', '7'};

TEST(NumberTextsDiffer, AddToTimeOverEveryFieldForm) {
  Differences differences("addToTime");
  auto check = [&](const std::string& in, std::int64_t minutes, std::int64_t seconds) {
    differences.compare(addToTime(in, minutes, seconds), referenceAddToTime(in, minutes, seconds), [&] {
      return "[" + in + "] + " + std::to_string(minutes) + " min " + std::to_string(seconds) + " s";
    });
  };
  // Every valid time with the additions the plan makes.
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<std::int64_t> addMinutes(0, 61), addSeconds(0, 59), pickAdd(-130, 130);
  std::uniform_int_distribution<int> anySecond(0, 59);
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; ++m)
      for (int s : {0, 59, anySecond(rng)}) {
        const std::string in = referenceTwoDigits(h) + ":" + referenceTwoDigits(m) + ":" + referenceTwoDigits(s);
        check(in, addMinutes(rng), addSeconds(rng));
        // Times ending in :59 also get an addition of either sign, up to 130 minutes and 130
        // seconds, to carry and borrow across the fields.
        if (s == 59) check(in, pickAdd(rng), pickAdd(rng));
      }
  // Each field with every pair of telling bytes, and hours or fields past
  // their range.
  const std::int64_t adds[][2] = {{0, 0}, {3, 30}, {60, 59}, {-5, 0}, {0, -61}, {-1441, -3601}, {100000, 100000}};
  // The offsets are those of the hours, minutes and seconds in HH:MM:SS. One field is replaced at
  // a time while the others keep 12, 34 or 56, so a difference points at the field that caused it.
  for (std::size_t field : {0u, 3u, 6u})
    for (char a : kFieldChars)
      for (char b : kFieldChars)
        for (const auto& add : adds) {
          std::string in = "12:34:56";
          in[field] = a;
          in[field + 1] = b;
          check(in, add[0], add[1]);
        }
  // Texts that are too short, too long, signed or past the clock's range. The additions reach both
  // ends of std::int64_t, where a plain sum could overflow.
  for (const char* in : {"99:99:99", "76:59:59", "23:59:59", "9:05:00", "9:5:00", "", "1", "12:3", "12:34:5",
                         "12:34:567", "-1:-1:-1", "00:00:00 and more", "1234567", "12345678"})
    for (std::int64_t m : {INT64_C(0), INT64_C(1), INT64_C(59), INT64_C(60), INT64_C(61), -INT64_C(1), -INT64_C(60), -INT64_C(61), -INT64_C(100000), -INT64_C(100001), INT64_C(100001),
                   std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})
      for (std::int64_t s : {INT64_C(0), INT64_C(59), INT64_C(60), -INT64_C(1), -INT64_C(60), INT64_C(123456), std::numeric_limits<std::int64_t>::min()}) check(in, m, s);
  // A time kept as clock numbers through a chain of additions reads as the
  // chain of texts does.
  for (const char* start : {"99:99:99", "23:59:59", "-5:-9:-1", "9:05:00", "ab:cd:ef", "10:00:00"}) {
    ClockTime clock = readTime(start);
    std::string text = start;
    // The clock is never read back from text, while the reference reads its own text again at each
    // step. Whatever the numbers keep and the text does not show would drift apart here.
    for (int step = 0; step < 400; ++step) {
      // Every fiftieth step, from the first on, adds 100000 minutes, which is 69 days, 10 hours
      // and 40 minutes.
      const std::int64_t m = step % 50 == 0 ? 100000 : pickAdd(rng), s = pickAdd(rng);
      clock = addToTime(clock, m, s);
      text = referenceAddToTime(text, m, s);
      differences.compare(timeText(clock), text, [&] { return std::string(start) + " after " + std::to_string(step); });
    }
  }
  // Random texts of every length up to 10.
  std::uniform_int_distribution<std::size_t> length(0, 10), pick(0, kFieldChars.size() - 1);
  for (int i = 0; i < 4000; ++i) {
    std::string in(length(rng), ' ');
    for (char& c : in) c = kFieldChars[pick(rng)];
    check(in, pickAdd(rng), pickAdd(rng));
  }
}

TEST(NumberTextsDiffer, ToThreeDigitsOfEveryShortText) {
  Differences differences("toThreeDigits");
  const std::string chars = " -059.x";
  std::vector<std::string> texts = {""};
  // Each round appends every character to the texts of the previous length, held between begin and
  // end. With 7 characters and lengths up to 5 that makes 19608 texts. Indexes are used because
  // push_back may move the storage.
  for (std::size_t begin = 0, length = 0; length < 5; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i)
      for (char c : chars) texts.push_back(texts[i] + c);
    begin = end;
  }
  for (const std::string& t : texts)
    differences.compare(toThreeDigits(t), referenceToThreeDigits(t), [&] { return "[" + t + "]"; });
}

TEST(NumberTextsDiffer, ThreeDigitTextOfEveryKindOfValue) {
  Differences differences("threeDigitText");
  std::vector<float> values;
  for (std::size_t i = 0; i < floats().size(); i += 3) values.push_back(floats()[i]);
  // Each whole number comes with its float neighbours, which lie just beside it and may not print
  // as a whole number.
  for (int v = -1200; v <= 1200; ++v) addWithNeighbours(values, static_cast<float>(v), 1);
  // The expected text takes two steps, number to plain text and text to three digits;
  // threeDigitText has to give the same in one call.
  for (float v : values)
    differences.compare(threeDigitText(v), referenceToThreeDigits(referencePlainNumber(static_cast<double>(v))),
                        [v] { return exact(static_cast<double>(v)); });
}

TEST(NumberTextsDiffer, LegTimeTextOverItsRange) {
  Differences legTimes("legTimeText");
  Differences minutesSeconds("minutesSecondsText");
  auto describe = [](std::int64_t m, std::int64_t s) { return std::to_string(m) + " min " + std::to_string(s) + " s"; };
  std::vector<std::int64_t> extremes = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                -(INT64_C(1) << 53) - 1, INT64_C(1) << 53, INT64_C(123456789012345678)};
  // Runs past the normal fields on both sides: negative values, seconds over 59 and minutes of
  // three digits.
  for (std::int64_t m = -15; m <= 125; ++m)
    for (std::int64_t s = -15; s <= 75; ++s) {
      const std::string expected = referenceTwoDigits(m) + ":" + referenceTwoDigits(s);
      legTimes.compare(legTimeText(LegTime{m, s}), expected, [&] { return describe(m, s); });
      minutesSeconds.compare(minutesSecondsText(m, s), expected, [&] { return describe(m, s); });
    }
  for (std::int64_t m : extremes)
    for (std::int64_t s : extremes)
      minutesSeconds.compare(minutesSecondsText(m, s), referenceTwoDigits(m) + ":" + referenceTwoDigits(s),
                             [&] { return describe(m, s); });
}

// The plan as first computed, text by text through the exact helpers.
std::int64_t referenceWholeMinutes(float v) {
  // Rounds to the nearest whole minute, ties to even in the default rounding mode, so 2.5 gives 2.
  // NaN, infinities and magnitudes from a million up count as 0, which also keeps llrint inside
  // its range.
  return std::isfinite(v) && std::fabs(v) < 1e6f ? std::llrint(v) : 0;
}

// Fills the plan in place. Slot 0 of the schedule is the start of the pass, and each leg adds to
// the entry the leg before it wrote, so the legs must run in ascending order.
void referenceComputePlan(Exercise& ex) {
  ex.passStartTime = referenceAddToTime(ex.takeOffTime, referenceWholeMinutes(ex.minutesToStart), 0);
  ex.degToRad = degToRadConstant();
  ex.scheduleTime[0] = ex.passStartTime;
  ex.totalDistance = 0;
  ex.legProcedureTurn[1] = 0;
  const int legs = ex.legs();
  for (int i = 1; i <= legs; ++i) {
    auto k = static_cast<std::size_t>(i);
    ex.legDistance[k] = legDistanceNm(ex.legMapDistance[k], ex.nmPerMapUnit);
    ex.totalDistance += ex.legDistance[k];
    WindSolution w = solveWindTriangle(ex.legTrack[k], ex.tas, ex.windDirection, ex.windSpeed, ex.degToRad);
    // With a straight wind the correction of an earlier leg, or the value the exercise came with,
    // stays in place.
    if (!w.straightWind) ex.windCorrection = w.windCorrection;
    ex.legHeading[k] = w.heading;
    ex.legGroundSpeed[k] = w.groundSpeed;
    ex.legHeadingText[k] = referenceToThreeDigits(referencePlainNumber(static_cast<double>(ex.legHeading[k])));
    // Without a positive ground speed there is nothing to divide by, and t keeps its default
    // value. A NaN speed fails the test too.
    LegTime t;
    if (ex.legGroundSpeed[k] > 0) t = legTime(ex.legDistance[k], ex.legGroundSpeed[k]);
    ex.legTimeText[k] = referenceTwoDigits(t.minutes) + ":" + referenceTwoDigits(t.seconds);
    if (i >= 2) ex.legProcedureTurn[k] = needsProcedureTurn(ex.legTrack[k - 1], ex.legTrack[k]) ? 1.0f : 0.0f;
    std::string end = referenceAddToTime(ex.scheduleTime[k - 1], t.minutes, t.seconds);
    // The extra minute goes into the schedule after the leg time text is written, so that text
    // does not include it.
    if (ex.legProcedureTurn[k] == 1) end = referenceAddToTime(end, 1, 0);
    ex.scheduleTime[k] = end;
  }
  std::string landing = referenceAddToTime(ex.scheduleTime[static_cast<std::size_t>(legs)],
                                           referenceWholeMinutes(1 + ex.minutesReturn), 0);
  // The seconds are cut off, not rounded: 10:35:59 becomes 10:35:00.
  ex.landingTime = landing.substr(0, 6) + "00";
}

// Joins the plan into one text, so a single comparison covers it. All slots are included, also
// those past the last leg, which shows a write where none belongs. Numbers go through the
// reference helper, keeping the fast formatter out of the result.
std::string planTexts(const Exercise& ex) {
  std::string out = ex.passStartTime + "|" + ex.landingTime + "|" + referencePlainNumber(ex.totalDistance);
  for (std::size_t k = 0; k < ex.scheduleTime.size(); ++k) {
    out += "|" + ex.scheduleTime[k] + "," + ex.legHeadingText[k] + "," + ex.legTimeText[k] + "," +
           referencePlainNumber(ex.legDistance[k]) + "," + referencePlainNumber(ex.legGroundSpeed[k]) + "," +
           referencePlainNumber(ex.legHeading[k]) + "," + referencePlainNumber(ex.legProcedureTurn[k]);
  }
  return out;
}

TEST(NumberTextsDiffer, FlightPlansOfGeneratedExercises) {
  Differences differences("computePlan");
  std::mt19937_64 rng(6);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  auto f = [](int v) { return static_cast<float>(v); };
  std::uniform_int_distribution<std::uint32_t> bits;
  int refused = 0;
  for (int n = 0; n < 400; ++n) {
    Exercise ex;
    // Every fourth exercise, 100 of the 400, has its ordinary values overwritten by ones outside
    // the usual ranges.
    const bool wild = n % 4 == 3;  // as only a file written by other means holds it
    ex.tas = f(5 * uniform(12, 24));
    ex.windDirection = f(5 * uniform(0, 72));
    ex.windSpeed = n % 5 == 0 ? f(uniform(0, 30)) : f(5 * uniform(0, 6));
    ex.mapScale = n % 3 == 0 ? 1 : f(10000 * uniform(5, 50));
    // A scale of 500000 gives 500000 / 1852000, about 0.27 nm per map unit; a scale of 1 gives the
    // factor 1.
    ex.nmPerMapUnit = ex.mapScale == 1 ? 1 : ex.mapScale / 1852000.0f;
    ex.legCount = f(uniform(1, 8));
    ex.takeOffTime = referenceTwoDigits(uniform(0, 23)) + ":" + referenceTwoDigits(uniform(0, 59)) + ":00";
    ex.minutesToStart = f(uniform(0, 30));
    ex.minutesReturn = f(uniform(0, 30));
    for (std::size_t k = 1; k <= 8; ++k) {
      ex.legTrack[k] = f(uniform(1, 360));
      ex.legMapDistance[k] = ex.mapScale == 1 ? f(uniform(10, 999)) / 10 : f(uniform(5, 300));
    }
    if (wild) {
      ex.legCount = f(uniform(-1, 11));
      ex.minutesToStart = f(uniform(-3000, 3000)) / 7;
      // Half of the wild exercises take random bits here, so NaN, infinities and huge values can
      // reach the rounding to whole minutes.
      ex.minutesReturn = n % 8 == 3 ? std::bit_cast<float>(bits(rng)) : f(uniform(-90, 90));
      ex.windSpeed = f(uniform(-100, 100));
      ex.tas = f(uniform(1, 2000)) / 3;
      std::string t(static_cast<std::size_t>(uniform(6, 9)), ' ');
      for (char& c : t) c = kFieldChars[static_cast<std::size_t>(uniform(0, kFieldChars.size() - 1))];
      // The same half gets a take-off time of random field bytes; the other half gets numbers
      // without padding or clock limits, such as 7:85:99.
      ex.takeOffTime = n % 8 == 3 ? t : std::to_string(uniform(0, 99)) + ":" + std::to_string(uniform(0, 99)) + ":" +
                                            std::to_string(uniform(0, 99));
      for (std::size_t k = 1; k <= 11; ++k) {
        ex.legTrack[k] = f(uniform(-720, 720)) / (n % 3 == 0 ? 2 : 1);
        ex.legMapDistance[k] = n % 16 == 3 ? std::bit_cast<float>(bits(rng)) : f(uniform(0, 100000)) / 7;
      }
    }
    // Both start as copies of the same exercise, so a slot that neither computation writes
    // compares equal.
    Exercise fast = ex, slow = ex;
    computePlan(fast);
    referenceComputePlan(slow);
    differences.compare(planTexts(fast), planTexts(slow), [&] { return "exercise " + std::to_string(n); });

    // Checked and computed in one pass: the same refusal, or the same plan.
    Exercise checked = ex;
    const std::optional<PlanProblem> problem = checkAndComputePlan(checked);
    // Asked of the untouched exercise, so the verdict cannot depend on anything the combined call
    // wrote.
    const std::optional<PlanProblem> expected = planProblem(ex);
    ASSERT_EQ(problem.has_value(), expected.has_value()) << "exercise " << n;
    if (problem) {
      ++refused;
      EXPECT_EQ(problem->reason, expected->reason) << "exercise " << n;
    }
    // A refused exercise must come back unchanged and is compared with ex; an accepted one must
    // hold the reference plan.
    differences.compare(planTexts(checked), planTexts(problem ? ex : slow),
                        [&] { return "checked exercise " + std::to_string(n); });
  }
  EXPECT_GT(refused, 10);  // the wild exercises include refused ones
}

}  // namespace
}  // namespace korvale
