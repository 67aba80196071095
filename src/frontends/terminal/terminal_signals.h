#pragma once
// The terminal's signal part: the handlers and all they touch. What a
// handler may use lives in plain static storage, and a handler calls only
// async-signal-safe functions on it (write, tcsetattr, tcgetattr,
// sigaction, sigprocmask, raise, kill, waitid, nanosleep, alarm, _exit).
// The terminal class (terminal.cpp) sets that storage up and reads what the
// handlers leave for it.
#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace korvale::tty {

// The terminal's modes and the bytes the handlers send.
struct HandlerState {
  termios shellModes{};    // the terminal as we found it
  termios programModes{};  // the terminal as we run it
  char leave[512] = {};    // resets modes, attributes and colours, shows the cursor, leaves the alternate screen
  std::size_t leaveLength = 0;
  char enter[256] = {};    // resets the modes another program may have left, enters the alternate screen again
  std::size_t enterLength = 0;
  int wakeRead = -1;       // the self-pipe: a byte per event ('W' resized, 'C' continued, 'E' end)
  int wakeWrite = -1;
};

extern HandlerState gState;
extern volatile sig_atomic_t gActive;     // the program has the terminal
extern volatile sig_atomic_t gSuspended;  // lent to an external program
// A terminating signal that the program has still to act on: the next wait
// for a key throws TerminationRequested, and the program saves what would
// be lost on its way out.
extern volatile sig_atomic_t gEndSignal;
// The process the terminal is lent to (the editor), 0: none known. A stop
// of this program stops it too, and continuing continues both.
extern volatile sig_atomic_t gLentTo;
// The lent program has stopped by itself and this program follows it (the
// editor's own Ctrl-Z): it is not stopped a second time.
extern volatile sig_atomic_t gLentStopped;
// Continued after a stop (or sent SIGCONT): the terminal's modes are to be
// entered again before anything more is drawn.
extern volatile sig_atomic_t gContinued;

// How long the program has from a terminating signal to its end before the
// alarm ends it where it stands.
inline constexpr unsigned kEndGraceSeconds = 10;

// Makes the self-pipe (once). Throws std::runtime_error.
void openWakePipe();
void installHandlers();
void removeHandlers();
// The bytes of leaving and entering, as the handlers send them.
void setLeaveAndEnter(std::string_view leave, std::string_view enter);
// The terminal is gone (end of input): noted as a hang-up, with the alarm
// as the limit of the way out.
void noteHangUp();
// The way out is done in time: the alarm is off.
void endedInTime();
// A file that the hard end (the way out after a terminating signal took
// longer than its grace time) removes as it ends, as the way out would
// have: `name` in the folder open as `directory`, which the caller keeps
// open. One file; -1 for none.
void setHardEndFile(int directory, std::string_view name);

// Blocks the signals that write to the terminal while a frame is sent,
// so no reset sequence lands in the middle of one of its sequences.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

}  // namespace korvale::tty
