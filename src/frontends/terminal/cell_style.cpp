#include "frontends/terminal/cell_style.h"

#include <array>

namespace korvale {

short cursesColour(int dosColour) {
  // curses: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  static constexpr std::array<short, 8> kCurses = {0, 4, 2, 6, 1, 5, 3, 7};
  return kCurses[static_cast<std::size_t>(dosColour & 7)];
}

CellStyle cellStyle(std::uint8_t attr, int colours) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  CellStyle s;
  s.blink = (attr & 0x80) != 0;
  if (colours <= 0) {
    // Monochrome: a coloured background reads as reverse video.
    s.foreground = 7;
    s.background = 0;
    s.reverse = bg != 0;
    s.bold = (fg & 8) != 0;
    return s;
  }
  s.background = cursesColour(bg);
  s.foreground = cursesColour(fg);
  if (fg & 8) {
    if (colours >= 16) {
      s.foreground = static_cast<short>(s.foreground + 8);
    } else {
      s.bold = true;
    }
  }
  return s;
}

}  // namespace korvale
