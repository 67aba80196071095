#pragma once
// What differs between the hosts around the program's own run: its
// arguments and standard streams, its end, the default working directory,
// and the words of the help that name host things. Each host defines them
// (host/posix/host_process.cpp, host/windows/host_process.cpp).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The program's arguments (without its name) as UTF-8, with the standard
// streams made ready for what the program writes to them.
std::vector<std::string> programArguments(int argc, char** argv);
// Just before the program ends with `status` (a console window of its own
// waits for Return on a failure, so that the reason can be read).
void beforeProgramEnds(int status);

// One program at a time works in a directory: the host's DirectoryLock on
// it, held while the returned object lives.
class WorkDirLock {
 public:
  virtual ~WorkDirLock() = default;
  // Another program holds it (a lock that could not be taken for another
  // reason does not stop the program).
  virtual bool takenByAnother() const = 0;
};
std::unique_ptr<WorkDirLock> lockWorkDir(const std::string& hostPath);

// The working directory in the user's own data, for when the current
// directory holds no settings; nothing when the environment names none
// (userDataWorkDirMissing says why).
std::optional<std::string> userDataWorkDir(const std::map<std::string, std::string>& environment);

// The words of the help texts that name host things.
struct HostHelpWords {
  // The end of --dir's help: where the default working directory is
  // (lines ending in '\n', before "first use").
  std::string_view defaultWorkDir;
  // --editor's default ("Default: ...").
  std::string_view defaultEditor;
  // The lines of the environment after KORVALE_EDITOR's.
  std::string_view environment;
  // Why there is no default working directory.
  std::string_view noUserDataWorkDir;
};
const HostHelpWords& hostHelpWords();

}  // namespace korvale
