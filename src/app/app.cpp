#include "app/app.h"

#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/default_files.h"
#include "platform/fault.h"
#include "host/host_env.h"
#include "host/host_process.h"
#include "host/host_folder.h"

namespace korvale {

namespace {

// Writes the default files missing from DIR; returns their names.
std::vector<std::string> writeDefaultFiles(const std::string& dir, std::ostream& out) {
  createDirectories(dir);
  createDirectories(joinedHostPath(dir, "A"));
  HostFiles files(dir, {});
  std::vector<std::string> written;
  for (const auto& f : defaultFiles()) {
    if (files.exists(f.name)) {
      out << "kept " << joinedHostPath(dir, f.name) << "\n";
      continue;
    }
    files.write(f.name, f.bytes);
    out << "wrote " << joinedHostPath(dir, f.name) << "\n";
    written.push_back(f.name);
  }
  return written;
}

}  // namespace

int initWorkingDirectory(const std::string& dir, std::ostream& out, std::ostream& err) {
  try {
    writeDefaultFiles(dir, out);
    out << "korvale is ready: korvale --dir " << dir << "\n";
    return kExitOk;
  } catch (const Fault& f) {
    err << "korvale: cannot make the working directory " << dir << ": " << faultInWords(f, dir) << "\n";
    if (!f.hint().empty()) err << "korvale: " << f.hint() << "\n";
    return kExitFailure;
  }
}

std::string dataHomeWorkDir(const std::map<std::string, std::string>& environment) {
  if (std::optional<std::string> dir = userDataWorkDir(environment)) return *dir;
  throw OptionsError{"no working directory: " + std::string(hostHelpWords().noUserDataWorkDir) +
                     "; give one with --dir DIR"};
}

WorkDirChoice chooseWorkDir(const std::map<std::string, std::string>& environment) {
  const std::string current = currentDirectory();
  HostFiles here(current, {});
  // Either settings file alone is enough to make the current directory win.
  if (here.exists("SETUP1.KVL") || here.exists("SETUP2.KVL")) return {current, false};
  return {dataHomeWorkDir(environment), true};
}

int prepareDataHomeWorkDir(const std::string& dir, std::ostream& err, bool* made) {
  try {
    std::ostringstream quiet;
    const bool written = !writeDefaultFiles(dir, quiet).empty();
    if (made) *made = written;
    if (written)
      err << "korvale: made the working directory " << dir << " with the default files (another: --dir DIR)\n";
    return kExitOk;
  } catch (const Fault& f) {
    err << "korvale: cannot make the working directory " << dir << ": " << faultInWords(f, dir) << "\n";
    if (!f.hint().empty()) err << "korvale: " << f.hint() << "\n";
    return kExitFailure;
  }
}

bool workDirExists(const std::string& dir, std::ostream& err) {
  if (directoryExists(dir)) return true;
  if (entryExists(dir)) {
    err << "korvale: the working directory " << dir << " is not a folder\n";
    return false;
  }
  err << "korvale: the working directory " << dir << " does not exist; create one with: korvale init " << dir << "\n";
  return false;
}

std::string errorReport(int code, const std::string& place, const std::string& hint) {
  std::string report = "Error " + std::to_string(code) + " in " + place + "\n";
  if (!hint.empty()) report += hint + "\n";
  return report;
}

}  // namespace korvale
