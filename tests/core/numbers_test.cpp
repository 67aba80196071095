#include "core/numbers.h"

#include <gtest/gtest.h>

#include "core/time_text.h"

namespace korvale {
namespace {

struct PatternCase {
  double value;
  const char* pattern;
  const char* expected;
};

TEST(FormatPattern, RoundsByExactValueAndAlignsRight) {
  const PatternCase cases[] = {
      {5, "##.#", " 5.0"},
      {2.25, "##.#", " 2.3"},            // exact half: away from zero
      {-2.25, "##.#", "-2.3"},
      {0.45f, "##.#", " 0.4"},           // the float lies just below 0.45
      {0.4, "##.#", " 0.4"},
      {13.5, "##.#", "13.5"},
      {123.4, "##.#", "%123.4"},         // does not fit: "%" and the plain text
      {100, "##.#", "%100"},
      {250000, "######", "250000"},
      {1234567, "######", "%1234567"},
      {0, "###", "  0"},
      {5, "###", "  5"},
      {2.5, "###", "  3"},
      {98, "###.#", " 98.0"},
      {91.4f, "###.#", " 91.4"},
      {-5, "###", " -5"},
      {-99.5, "##.#", "%-99.5"},         // the sign needs a place of its own
      {12.345, "##.##", "12.35"},
      {7, "####", "   7"},
      {44.3f, "###.##", " 44.30"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatPattern(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
}

TEST(PlainNumber, SignPlaceDigitsSixteenSignificant) {
  const std::pair<double, const char*> cases[] = {
      {5, " 5"},
      {12, " 12"},
      {360, " 360"},
      {0, " 0"},
      {-3, "-3"},
      {123.5, " 123.5"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {static_cast<double>(12.3f), " 12.30000019073486"},
      {50000, " 50000"},
      {1e20, " 100000000000000000000"},
      {0.000001, " .000001"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(plainNumber(v), text) << v;
  EXPECT_EQ(printedNumber(270.0f), " 270 ");
}

// The screen and the printer show a float with the digits it holds; only the
// exercise files carry the 16-digit form of its exact value.
TEST(DisplayNumber, SingleValuesShowTheirSevenDigits) {
  EXPECT_EQ(printedNumber(75.4f), " 75.4 ");
  EXPECT_EQ(displayNumber(4.6f), " 4.6");
  EXPECT_EQ(displayNumber(-0.5f), "-.5");
  EXPECT_EQ(displayNumber(500000.0f), " 500000");
  EXPECT_EQ(formatPattern(100.4f, "##.#"), "%100.4");
  EXPECT_EQ(formatPattern(1234567.0f, "######"), "%1234567");
  EXPECT_EQ(plainNumber(12.3f), " 12.30000019073486");
}

// Exact halves of the last place: the plain text keeps 16 (7) digits with
// exact halves going to the even neighbour, the patterns round them away from
// zero; a value that rounds to zero shows no sign.
TEST(NumberTexts, ExactHalvesAndEdges) {
  const std::pair<std::string, const char*> cases[] = {
      {plainNumber(1234567890123456.5), " 1234567890123456"},
      {plainNumber(1234567890123457.5), " 1234567890123458"},
      {plainNumber(4503599627370495.5), " 4503599627370496"},
      {plainNumber(0.000244140625), " .000244140625"},
      {displayNumber(1234567.5f), " 1234568"},
      {displayNumber(1234568.5f), " 1234568"},
      {displayNumber(99999992.0f), " 99999990"},
      {formatPattern(0.125, "##.##"), " 0.13"},
      {formatPattern(-0.125, "##.##"), "-0.13"},
      {formatPattern(0.005, "##.##"), " 0.01"},      // the double lies just above 0.005
      {formatPattern(-0.004, "##.##"), " 0.00"},
      {formatPattern(-0.04, "##.#"), " 0.0"},
      {formatPattern(99.95f, "##.#"), "99.9"},       // the float lies just below 99.95
      {formatPattern(99.95, "##.#"), "%99.95"},      // the double just above: 100.0 does not fit
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
  const std::pair<const char*, double> cases[] = {
      {"80", 80},     {"  62.5", 62.5}, {"abc", 0},    {"", 0},       {"12.45", 12.45},
      {"9:30", 9},    {"-7", -7},       {".5", 0.5},   {"1.2.3", 1.2}, {"+4x", 4},
      {"-", 0},       {"3 4", 3},
  };
  for (const auto& [text, v] : cases) EXPECT_DOUBLE_EQ(leadingNumber(text), v) << text;
}

// Rounded from the digits: the carry runs through nines, halves go up
// (towards +inf for a negative number, as floor(x + 0.5) does), and the
// text is read as leadingNumber reads it.
TEST(RoundedLeadingNumber, FromTheDigitsAsWritten) {
  const struct {
    const char* text;
    int places;
    double value;
  } cases[] = {
      {"15.445", 2, 15.45}, {"9.995", 2, 10.00},  {"999.5", 0, 1000}, {"0.05", 1, 0.1},
      {"2.5", 0, 3},        {"-2.5", 0, -2},      {"-2.51", 0, -3},   {"+1.235", 2, 1.24},
      {".5", 0, 1},         {"  3.14159 x", 3, 3.142}, {"", 2, 0},    {"-", 2, 0},
      {"-0.001", 2, 0},     {"12", 2, 12},        {"1.0000000000000000000005", 2, 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(roundedLeadingNumber(c.text, c.places), c.value) << c.text;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(roundHalfEven(4.5), 4);
  EXPECT_EQ(roundHalfEven(5.5), 6);
  EXPECT_EQ(roundHalfEven(-2.5), -2);
  EXPECT_EQ(roundHalfEven(62.5), 62);
  EXPECT_EQ(roundHalfEven(64.6), 65);
}

TEST(AddToTime, CarriesOncePerUnitAndWrapsTheDay) {
  struct Case {
    const char* in;
    long minutes, seconds;
    const char* out;
  } cases[] = {
      {"10:58:40", 3, 30, "11:02:10"}, {"23:50:00", 12, 0, "00:02:00"}, {"9:05:00", 0, 0, "09:05:00"},
      {"00:00:00", 60, 0, "01:00:00"}, {"10:05:00", 8, 16, "10:13:16"}, {"10:31:21", 5, 0, "10:36:21"},
      {"23:59:59", 0, 59, "00:00:58"}, {"10:00:00", -5, 0, "09:55:00"}, {"00:02:00", -5, 0, "23:57:00"},
      {"10:00:10", -30, 0, "09:30:10"},
  };
  for (const auto& c : cases) EXPECT_EQ(addToTime(c.in, c.minutes, c.seconds), c.out) << c.in;
}

TEST(ToThreeDigits, PadsWithZeros) {
  EXPECT_EQ(toThreeDigits(" 5"), "005");
  EXPECT_EQ(toThreeDigits(" 45"), "045");
  EXPECT_EQ(toThreeDigits(" 360"), "360");
  EXPECT_EQ(toThreeDigits(" 0"), "000");
  EXPECT_EQ(toThreeDigits(plainNumber(7.0)), "007");
}

TEST(TwoDigits, AsTheTimeTextsWriteThem) {
  EXPECT_EQ(twoDigits(7), "07");
  EXPECT_EQ(twoDigits(59), "59");
  EXPECT_EQ(twoDigits(0), "00");
  EXPECT_EQ(twoDigits(-3), "03");  // a negative value keeps only its last digit
}

}  // namespace
}  // namespace korvale

// The plan rewrites its texts over the strings of the last computation: a
// text of the same length, a longer or a shorter one must leave nothing of it.
TEST(TimeTexts, WrittenOverAnEarlierTextLeaveNothingOfIt) {
  const std::string earlier[] = {"", "X", "ABCDEFGH", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  for (const std::string& before : earlier) {
    std::string out = before;
    korvale::setTimeText(out, korvale::ClockTime{9, 5, 7});
    EXPECT_EQ(out, "09:05:07") << before;
    out = before;
    korvale::setMinutesSecondsText(out, 60, 0);
    EXPECT_EQ(out, "60:00") << before;
    out = before;
    korvale::setThreeDigitText(out, 7.0f);
    EXPECT_EQ(out, "007") << before;
    out = before;
    korvale::setThreeDigitText(out, -1234.0f);
    EXPECT_EQ(out, "234") << before;
    out = before;
    korvale::setThreeDigitText(out, 12.5f);
    EXPECT_EQ(out, korvale::threeDigitText(12.5f)) << before;
    EXPECT_EQ(out, "2.5") << before;
  }
}
