#pragma once
// How a DOS text-mode attribute byte looks on a curses terminal: curses
// colour numbers for its foreground and background, bold and blink.
#include <cstdint>

namespace korvale {

struct CellStyle {
  short foreground = 7;  // curses colour number
  short background = 0;
  bool bold = false;     // stands in for the bright colours 8-15 on 8-colour terminals
  bool blink = false;
  bool reverse = false;  // stands in for a background on terminals without colour
  bool operator==(const CellStyle&) const = default;
};

// The curses colour of DOS colour 0-7 (DOS: 1 blue, 4 red, 6 brown...;
// curses: 1 red, 4 blue, 3 yellow...).
short cursesColour(int dosColour);

// The style of attribute `attr` (background * 16 + foreground, + 128 blinking)
// on a terminal with `colours` colours (0: no colour at all).
CellStyle cellStyle(std::uint8_t attr, int colours);

}  // namespace korvale
