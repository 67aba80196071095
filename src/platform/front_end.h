#pragma once
// The one interface of a front end: what shows the TextScreen and takes the
// keys (the terminal, the Windows console, the scripted machine of the
// tests), its clock and speaker, and the lending of the screen to an
// external program (the editor). Each implementation lives in its folder
// of src/frontends/; the build links the one of its host, which defines
// the free functions below.
#include <functional>
#include <memory>
#include <string>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace korvale {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Keys of the front end. Before it waits it draws the screen, so whatever
  // the program drew is visible while it waits for the user.
  virtual KeySource& keys() = 0;
  // The clock of the machine; its waits draw the screen first too.
  virtual Clock& clock() = 0;
  virtual Speaker& speaker() = 0;

  // Draws the screen now.
  virtual void present() = 0;
  // Runs `task` once, when the program first waits for a key (the first
  // frame is out by then): the start's work that the first frame does not
  // need.
  virtual void afterFirstFrame(std::function<void()> task) = 0;
  // Gives the screen back for a while (an external editor), and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Gives the screen back for good: modes, colours, cursor. Safe to call twice.
  virtual void restore() = 0;
  // While the screen is lent: puts it as the shell had it (an external
  // program stopped and this one is about to stop too).
  virtual void tidyForShell() = 0;
  // While the screen is lent: the process it is lent to (an editor). Where
  // the host stops programs from outside (SIGTSTP, SIGTTIN, SIGTTOU), a stop
  // of this program stops that one too, and continuing continues both.
  virtual void lentTo(int processId) = 0;
  // A file that the hard end (where the host has one: the way out after a
  // terminating signal took longer than its grace time) removes as it ends,
  // as the way out would have: `name` in the folder `hostDirectory`. One
  // file.
  virtual void removeOnHardEnd(const std::string& hostDirectory, const std::string& name) = 0;
  // The end (a terminating signal, a closed window) that has arrived and
  // not yet ended the program (0: none).
  virtual int endRequested() const = 0;
};

// Takes over the terminal or console of this host. Throws
// std::runtime_error with a message for the user when standard input or
// output is not one, or one that cannot show the screen.
std::unique_ptr<FrontEnd> openFrontEnd(TextScreen& screen);
// The first of openFrontEnd's checks, for a program that has more to set up
// first: throws the same std::runtime_error.
void requireFrontEnd();
// Why the program was ended, for the note on the recovery file: `end` as
// endRequested (and TerminationRequested) give it.
std::string endReason(int end);

}  // namespace korvale
