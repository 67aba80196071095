#pragma once
// What main() needs of Windows beyond host_env.h: the command line and the
// standard streams as the other host has them, the default working
// directory, and the lock on the working directory.
#include <string>
#include <vector>

#include "host/host_env.h"
#include "host/host_process.h"
#include "host/windows/win32.h"

namespace korvale {

// The arguments (without the program name) as UTF-8, from the UTF-16
// command line: a file name in any script arrives whole.
std::vector<std::string> commandLineArguments();
// Standard input and output in binary mode (no CR added before LF, no
// Ctrl-Z end), and UTF-8 for text shown in a console window.
void prepareStandardStreams();
// When the program has its console window to itself (started from the
// Start menu), waits for Return before the window closes, so that the last
// message can be read; otherwise returns at once.
void keepOwnWindowUntilRead();

// One program at a time works in a directory: a named mutex keyed on the
// directory's final path (so two spellings of one folder meet), held while
// the object lives; the system releases it however the process ends. The
// directory is held open too.
class DirectoryLock final : public WorkDirLock {
 public:
  enum class State { Held, TakenByAnother, NotPossible };
  explicit DirectoryLock(const std::string& hostPath);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  State state() const { return state_; }
  bool takenByAnother() const override { return state_ == State::TakenByAnother; }
  int error() const { return error_; }

 private:
  Handle directory_;
  Handle mutex_;
  State state_ = State::NotPossible;
  int error_ = 0;
};

}  // namespace korvale
