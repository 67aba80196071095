#pragma once
// Time-of-day texts HH:MM:SS and three-digit texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

// A whole number as two digits: its plain text, "0" and its last character
// when below 10, then the last two characters (7 -> "07", 100 -> "00").
std::string twoDigits(std::int64_t value);

// The three numbers of a time text as addToTime reads them. A sequence of
// additions keeps its time in this form and writes the text once.
struct ClockTime {
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
};

// Each two-character field as the number it begins with (blanks first, a
// sign, digits; the fraction of "5." or ".5" dropped; 0 for none). A text of
// seven characters has a one-digit hour; a shorter one is blank to the end.
ClockTime readTime(std::string_view timeIn);

// "HH:MM:SS", each number written as twoDigits writes it.
std::string timeText(const ClockTime& time);
// The same written over `out`, reusing its storage.
void setTimeText(std::string& out, const ClockTime& time);

// Adds whole minutes and seconds, with one carry per unit and the day
// wrapping at 24 hours. Negative minutes borrow from the hours (10:00:00
// minus 5 minutes is 09:55:00). The result holds the numbers its text shows,
// so that adding to it again gives what adding to its text would.
ClockTime addToTime(const ClockTime& time, std::int64_t addMinutes, std::int64_t addSeconds);

// The same on a time text HH:MM:SS (or H:MM:SS).
std::string addToTime(std::string_view timeIn, std::int64_t addMinutes, std::int64_t addSeconds);

// The plain text of a whole number 0-999 (" 5") as three digits ("005").
std::string toThreeDigits(std::string_view plainText);

// toThreeDigits of the plain text of `value`, without building that text.
std::string threeDigitText(float value);
void setThreeDigitText(std::string& out, float value);

// "MM:SS", each number written as twoDigits writes it.
std::string minutesSecondsText(std::int64_t minutes, std::int64_t seconds);
void setMinutesSecondsText(std::string& out, std::int64_t minutes, std::int64_t seconds);

}  // namespace korvale
