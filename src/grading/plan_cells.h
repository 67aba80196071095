#pragma once
// What a cell of the flight-plan table holds after the same characters are
// typed into it, for a plan typed into the class's browser form: the value
// the table would store, or why the table would drop the entry. The rule is
// the answers file's (grading/answers_check.h), so a plan from the browser
// and one from an answers file are taken alike.
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// A TH, TT or GS cell: digits and at most one point, at most 5 characters,
// at most 360 ("85.5", "087", ".5"); "" is a cell left empty (0). The
// problem is a sentence about the text ("\"361\" is above 360").
std::optional<float> planNumberCell(std::string_view text, std::string& problem);

// A LEG TIME cell (minutes or seconds): a whole number 0 to 59 in digits
// ("7", "07", "007"), held as two digits ("07"); "" is a cell left empty.
std::optional<std::string> planTimeCell(std::string_view text, std::string& problem);

}  // namespace korvale
