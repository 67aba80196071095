#pragma once
// The real terminal: draws the TextScreen with the control strings of its
// terminfo entry (CP437 as Unicode, DOS colours, blinking), reads and
// decodes keys itself (function keys, a mouse click on a soft key), and
// restores the terminal on every way out (normal exit, fault, signal).
#include <memory>
#include <string>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace korvale {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Takes over the controlling terminal. Throws std::runtime_error with a
  // message for the user when standard input/output is not a terminal, or
  // a terminal that cannot place the cursor. With NO_COLOR set it draws in
  // the attributes of a terminal without colour.
  static std::unique_ptr<Terminal> open(TextScreen& screen);
  // The first of open()'s checks, for a program that has more to set up
  // first: throws the same std::runtime_error when standard input/output is
  // not a terminal.
  static void requireTerminal();

  // Keys of the terminal. Before it waits it draws the screen, so whatever
  // the program drew is visible while it waits for the user.
  virtual KeySource& keys() = 0;
  // The clock of the machine; its waits draw the screen first too.
  virtual Clock& clock() = 0;
  virtual Speaker& speaker() = 0;

  // Draws the screen now.
  virtual void present() = 0;
  // Gives the terminal back for a while (an external editor), and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Gives the terminal back for good: modes, colours, cursor. Safe to call twice.
  virtual void restore() = 0;
  // While the terminal is lent: puts it as the shell had it (an external
  // program stopped and this one is about to stop too).
  virtual void tidyForShell() = 0;
  // While the terminal is lent: the process it is lent to (an editor). A
  // stop of this program (SIGTSTP, SIGTTIN, SIGTTOU) stops that one too,
  // the terminal given back, and continuing continues both.
  virtual void lentTo(int processId) = 0;
  // The terminating signal that has arrived and not yet ended the program
  // (0: none).
  virtual int endRequested() const = 0;
};

}  // namespace korvale
