#pragma once
// The real terminal, the front end of the POSIX hosts (openFrontEnd): draws
// the TextScreen with the control strings of its terminfo entry (CP437 as
// Unicode, DOS colours, blinking), reads and decodes keys itself (function
// keys, a mouse click on a soft key), and restores the terminal on every
// way out (normal exit, fault, signal). NO_COLOR set: the attributes of a
// terminal without colour. It also refuses a terminal that cannot place
// the cursor.
#include "platform/front_end.h"
