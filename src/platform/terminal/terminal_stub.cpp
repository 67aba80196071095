// Placeholder until the ncurses backend lands.
#include <stdexcept>

#include "platform/terminal/terminal.h"

namespace korvale {
std::unique_ptr<Terminal> Terminal::open(TextScreen&) { throw std::runtime_error("no terminal backend yet"); }
}  // namespace korvale
