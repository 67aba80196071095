#pragma once
// The host program: options, the choice of backend, the batch commands.
#include <iosfwd>
#include <map>
#include <string>

#include "app/options.h"
#include "platform/files.h"

namespace korvale {

// Writes the default files into DIR (created if needed) and the drive folder
// A; files already there are kept. Returns the exit status.
int initWorkingDirectory(const std::string& dir, std::ostream& out, std::ostream& err);

// The working directory when --dir is not given: the current directory when
// it holds settings (SETUP1.KVL or SETUP2.KVL), otherwise the korvale folder
// of the user's data directory.
struct WorkDirChoice {
  std::string path;
  bool dataHome = false;  // the korvale folder of the data directory
};
WorkDirChoice chooseWorkDir(const std::map<std::string, std::string>& environment);

// $XDG_DATA_HOME/korvale, or $HOME/.local/share/korvale when XDG_DATA_HOME is
// not an absolute path. Throws OptionsError when HOME is not one either.
std::string dataHomeWorkDir(const std::map<std::string, std::string>& environment);

// Makes the data directory's working directory usable: writes the default
// files that are missing and says so on `err` (once: later runs find them).
// Returns the exit status; `made` tells whether files were written now.
int prepareDataHomeWorkDir(const std::string& dir, std::ostream& err, bool* made = nullptr);

// Whether a working directory named by --dir is there; when it is not, says
// so on `err` and how to make one.
bool workDirExists(const std::string& dir, std::ostream& err);

// The error report of a fault that no recovery took: "Error", the code and
// the place, and the hint on a line of its own.
std::string errorReport(int code, const std::string& place, const std::string& hint);

}  // namespace korvale
