#pragma once
// Small host services for main(): directories and the environment.
#include <map>
#include <string>

#include "host/posix/host_io.h"

namespace korvale {

// Creates a directory and its parents (like mkdir -p). Throws a Fault.
void createDirectories(const std::string& hostPath);
bool directoryExists(const std::string& hostPath);
std::string currentDirectory();
std::map<std::string, std::string> environmentMap();
// Whether standard error goes to a terminal.
bool standardErrorIsTerminal();
// The local date and time as YYYYMMDD-HHMMSS.
std::string localTimestamp();

// An exclusive lock on a directory while the object lives, so that one
// program at a time works in it: flock(2) on the directory itself, which
// creates nothing there and works in a read-only directory too. The lock
// goes with the process, however it ends.
class DirectoryLock {
 public:
  enum class State {
    Held,            // ours
    TakenByAnother,  // another process holds it
    NotPossible,     // the directory cannot be opened, or the host cannot lock it
  };
  explicit DirectoryLock(const std::string& hostPath);
  State state() const { return state_; }
  // The errno when NotPossible.
  int error() const { return error_; }

 private:
  Fd directory_;
  State state_ = State::NotPossible;
  int error_ = 0;
};

}  // namespace korvale
