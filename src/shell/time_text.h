#pragma once
// Time-of-day texts HH:MM:SS and three-digit texts.
#include <string>
#include <string_view>

namespace korvale {

// A whole number as two digits: its plain text, "0" and its last character
// when below 10, then the last two characters (7 -> "07", 100 -> "00").
std::string twoDigits(long value);

// Adds whole minutes and seconds to a time text HH:MM:SS (or H:MM:SS), with
// one carry per unit and the day wrapping at 24 hours. Negative minutes
// borrow from the hours (10:00:00 minus 5 minutes is 09:55:00).
std::string addToTime(std::string_view timeIn, long addMinutes, long addSeconds);

// The plain text of a whole number 0-999 (" 5") as three digits ("005").
std::string toThreeDigits(std::string_view plainText);

}  // namespace korvale
