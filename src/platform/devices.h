#pragma once
// The small devices of the machine: clock, speaker, printer and the command
// interpreter. Each backend supplies its own.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvale {

class Clock {
 public:
  virtual ~Clock() = default;
  // Time of day in seconds since midnight, with fraction.
  virtual double secondsSinceMidnight() = 0;
  // Waits (without using the processor) for about `ms` milliseconds.
  virtual void sleepMs(int ms) = 0;

  // Time of day as HH:MM:SS.
  std::string timeText();
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void beep() = 0;
  // A tone of `frequency` Hz for `ticks` clock ticks (18.2 per second).
  virtual void tone(int frequency, int ticks) = 0;
};

// Where printer bytes go. A printout is one job: its bytes are sent with
// send() and it is closed with finishJob(), or dropped with abandonJob() when
// it failed half-way. Faults are thrown as Fault with a printer code.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void send(std::string_view bytes) = 0;
  virtual void finishJob() = 0;
  virtual void abandonJob() = 0;
  // Where the last finished job went, for sinks that can tell (a print
  // queue and its job id); empty otherwise.
  virtual std::string lastJobReceipt() const { return {}; }

  // What the job being sent is, such as "NAVEX07-plan", for sinks that name
  // their printouts; empty when the printing code did not say.
  void setJobTitle(std::string title) { jobTitle_ = std::move(title); }
  const std::string& jobTitle() const { return jobTitle_; }

 private:
  std::string jobTitle_;
};

// The command interpreter and external programs.
class CommandShell {
 public:
  virtual ~CommandShell() = default;
  // Lets the user edit `text` in the text editor: the editor gets a copy of
  // its own named `name` (never the stored file, which the program writes
  // itself afterwards) and the program waits until the user leaves it. Then
  // `text` is what the copy holds; it stays as it was when the editor did not
  // end by itself or left no file. False when the editor could not be
  // started (nothing ran).
  virtual bool editText(const std::string& name, std::string& text) = 0;
  // Whether there is an editor and its program can be found.
  virtual bool editorAvailable() = 0;
};

}  // namespace korvale
