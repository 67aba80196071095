#pragma once
// Times of the interpolation exercise are minutes within the hour; the hour
// is dropped. Two forms: decimal minutes for the arithmetic (7 min 30 s is
// 7.5) and the minutes.seconds form of the list files and the answer sheet
// (7 min 30 s is 7.30, 7 min 5 s is 7.05).
#include <string_view>

namespace korvale {

// A time text HH:MM:SS in minutes.seconds: "10:13:16" gives 13.16.
float timeTextToMinSec(std::string_view timeText);

// 13.30 (13 min 30 s) gives 13.5.
float minSecToDecimal(float minSec);

// 13.5 gives 13.30. Seconds that would come to 60 (59.5 s and more) make
// the next whole minute; minute 60 is minute 0 of the next hour.
float decimalToMinSec(float decimalMinutes);

}  // namespace korvale
