#include "host/host_process.h"

#include <csignal>

#include "host/posix/host_env.h"

namespace korvale {

std::vector<std::string> programArguments(int argc, char** argv) {
  // A file past the size limit (ulimit -f) is a write that fails with
  // EFBIG, reported with its file like any failed write, never a death
  // without a word. (The screen mode's terminal does the same.)
  std::signal(SIGXFSZ, SIG_IGN);
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void beforeProgramEnds(int) {}

namespace {
// Relative paths in these variables do not count, as the XDG base directories have it.
bool absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }
}  // namespace

std::unique_ptr<WorkDirLock> lockWorkDir(const std::string& hostPath) {
  return std::make_unique<DirectoryLock>(hostPath);
}

std::optional<std::string> userDataWorkDir(const std::map<std::string, std::string>& environment) {
  auto value = [&](const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
  };
  if (std::string dataHome = value("XDG_DATA_HOME"); absolute(dataHome)) return dataHome + "/korvale";
  if (std::string home = value("HOME"); absolute(home)) return home + "/.local/share/korvale";
  return std::nullopt;
}

const HostHelpWords& hostHelpWords() {
  static const HostHelpWords words{
      "SETUP1.KVL or SETUP2.KVL, otherwise $XDG_DATA_HOME/korvale\n"
      "(~/.local/share/korvale), made with the default files on\n",
      "Default: VISUAL, EDITOR, else nano, vim, vi, ... on PATH",
      "  KORVALE_FONT          the TrueType font file of the PDF printouts; default:\n"
      "                        korvale.ttf beside the program, else DejaVu Sans Mono\n"
      "                        where fonts-dejavu-core puts it, else fontconfig's\n"
      "                        monospaced font (first when FONTCONFIG_FILE is set)\n"
      "  XDG_DATA_HOME, HOME   the default working directory: $XDG_DATA_HOME/korvale,\n"
      "                        or $HOME/.local/share/korvale\n"
      "  TERM                  the terminal type\n"
      "  NO_COLOR              when set and not empty: no colours (the attributes of\n"
      "                        a monochrome terminal)\n",
      "neither XDG_DATA_HOME nor HOME names a directory",
  };
  return words;
}

}  // namespace korvale
