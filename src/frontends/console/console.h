#pragma once
// The Windows console: draws the TextScreen cell by cell (a DOS attribute is
// a console attribute; blinking by its own timer), reads keys and clicks on
// the soft keys from the console's input records, and gives the console back
// on every way out. Ctrl-C, Ctrl-Break and closing the window end the
// program the way a signal does on the other host: the next wait for a key
// throws TerminationRequested, and the program saves what would be lost.
#include <functional>
#include <memory>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace korvale {

// The numbers TerminationRequested carries for the console's own events
// (Ctrl-C and Ctrl-Break are SIGINT and SIGBREAK): the program ends with
// 128 + the number, as after a hang-up and a SIGTERM.
inline constexpr int kConsoleClosed = 1;
inline constexpr int kConsoleLogoff = 15;

class Console {
 public:
  virtual ~Console() = default;

  // Takes over the console. Throws std::runtime_error with a message for the
  // user when standard input or output is not a console.
  static std::unique_ptr<Console> open(TextScreen& screen);
  // Throws the same when standard input or output is not a console, before
  // anything is made for a screen that could not be shown.
  static void requireTerminal();

  virtual KeySource& keys() = 0;
  virtual Clock& clock() = 0;
  virtual Speaker& speaker() = 0;

  virtual void present() = 0;
  virtual void setFrameObserver(std::function<void()> observer) = 0;
  virtual void suspend() = 0;
  virtual void resume() = 0;
  virtual void restore() = 0;
  // While the console is lent: puts it as the shell had it.
  virtual void tidyForShell() = 0;
  virtual void lentTo(int processId) = 0;
  // The end (Ctrl-C, Ctrl-Break, the window closed) that has arrived and
  // not yet ended the program (0: none).
  virtual int endRequested() const = 0;
};

}  // namespace korvale
