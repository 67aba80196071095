#pragma once
// The host primitives of the editor's steps: a private folder for its copy,
// the host's own editor, and a program run and waited for (each host gives
// them; host_devices.cpp writes the steps once over them).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_folder.h"

namespace korvale {

// A folder of our own that only the user may open (mode 0700 in TMPDIR or
// /tmp; the user's temporary folder on Windows), removed with all that is in
// it (an editor's backup and swap files) when the object goes.
class PrivateFolder {
 public:
  PrivateFolder();  // throws HostError
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }
  const HostFolder& folder() const { return folder_; }

 private:
  std::string path_;
  HostFolder folder_;
};

// The host's editor when none is set: the first common terminal editor on
// PATH, or Notepad on Windows. Empty when there is none.
std::string hostDefaultEditor(const std::map<std::string, std::string>& environment);

// What a run of a program does around it and while it waits.
struct ProgramRun {
  std::function<void()> beforeRun, afterRun;  // give the terminal away, take it back
  std::function<void()> stopped;              // the program stopped (POSIX job control)
  std::function<int()> endRequested;          // a terminating signal to pass on, or 0
  int endMs = 2000;                           // how long it then has to end
  std::function<void(int)> started;           // its process id, once it runs (POSIX job control)
};

struct ProgramEnd {
  bool started = false;
  bool endedByItself = false;  // its own exit, not a signal nor ours
};

// Runs `program` with the arguments `words` (the first is its name), never
// through a shell, and waits for it.
ProgramEnd runProgram(const std::string& program, std::vector<std::string> words, const ProgramRun& run);

}  // namespace korvale
