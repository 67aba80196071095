#include "host/host_process.h"

#include "host/windows/host_env.h"
#include "platform/exit_status.h"

namespace korvale {

std::vector<std::string> programArguments(int, char**) {
  // The UTF-16 command line, not the ANSI one argv was made from.
  prepareStandardStreams();
  return commandLineArguments();
}

void beforeProgramEnds(int status) {
  // A console window of its own (the Start menu) would close with the reason unread.
  if (status == kExitFailure || status == kExitUsage) keepOwnWindowUntilRead();
}

std::unique_ptr<WorkDirLock> lockWorkDir(const std::string& hostPath) {
  return std::make_unique<DirectoryLock>(hostPath);
}

std::optional<std::string> userDataWorkDir(const std::map<std::string, std::string>& environment) {
  // Windows keeps a program's own files of a user under %LOCALAPPDATA%.
  auto it = environment.find("LOCALAPPDATA");
  const std::string local = it == environment.end() ? std::string() : it->second;
  if (local.size() >= 3 && ((local[1] == ':' && (local[2] == '\\' || local[2] == '/')) || local.rfind("\\\\", 0) == 0))
    return local + "\\korvale";
  return std::nullopt;
}

const HostHelpWords& hostHelpWords() {
  static const HostHelpWords words{
      "SETUP1.KVL or SETUP2.KVL, otherwise %LOCALAPPDATA%\\korvale\n"
      "(AppData\\Local\\korvale), made with the default files on\n",
      "Default: VISUAL, EDITOR, else Notepad",
      "  KORVALE_FONT          the TrueType font file of the PDF printouts; default:\n"
      "                        DejaVuSansMono.ttf beside the program, else in the\n"
      "                        Windows fonts folder, else Consolas\n"
      "  LOCALAPPDATA          the default working directory: %LOCALAPPDATA%\\korvale\n",
      "LOCALAPPDATA names no folder",
  };
  return words;
}

}  // namespace korvale
