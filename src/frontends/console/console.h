#pragma once
// The Windows console, the front end of the Windows host (openFrontEnd): draws the TextScreen cell by cell (a DOS attribute is
// a console attribute; blinking by its own timer), reads keys and clicks on
// the soft keys from the console's input records, and gives the console back
// on every way out. Ctrl-C, Ctrl-Break and closing the window end the
// program the way a signal does on the other host: the next wait for a key
// throws TerminationRequested, and the program saves what would be lost.
#include "platform/front_end.h"

namespace korvale {

// The numbers TerminationRequested carries for the console's own events
// (Ctrl-C and Ctrl-Break are SIGINT and SIGBREAK): the program ends with
// 128 + the number, as after a hang-up and a SIGTERM.
inline constexpr int kConsoleClosed = 1;
inline constexpr int kConsoleLogoff = 15;

}  // namespace korvale
