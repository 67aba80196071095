#pragma once
// The lock on the working directory, by descriptor; the other host services
// of host_env.h.
#include "host/host_env.h"
#include "host/host_process.h"
#include "host/posix/host_io.h"

namespace korvale {

// An exclusive lock on a directory while the object lives, so that one
// program at a time works in it: flock(2) on the directory itself, which
// creates nothing there and works in a read-only directory too. The lock
// goes with the process, however it ends.
class DirectoryLock final : public WorkDirLock {
 public:
  enum class State {
    Held,            // ours
    TakenByAnother,  // another process holds it
    NotPossible,     // the directory cannot be opened, or the host cannot lock it
  };
  explicit DirectoryLock(const std::string& hostPath);
  State state() const { return state_; }
  bool takenByAnother() const override { return state_ == State::TakenByAnother; }
  // The errno when NotPossible.
  int error() const { return error_; }

 private:
  Fd directory_;
  State state_ = State::NotPossible;
  int error_ = 0;
};

}  // namespace korvale
