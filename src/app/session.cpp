#include "app/session.h"

#include <vector>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "formats/exercise_file.h"
#include "host/host_folder.h"
#include "core/screen_kit.h"
#include "storage/recovery_file.h"

namespace korvale {
namespace {

// A program name "RECOVERY\NAVEX07-....DTA" as the host shows it.
std::string hostName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (c == '\\') c = kHostSeparator;
  return shown;
}

// The exercise file itself, for when no file could take it: it is small, and
// standard error is the last place left. On a terminal its control bytes
// show as their glyphs (an ident typed with Esc must not reach the terminal
// as a command); elsewhere the file's own bytes are written.
std::string exerciseItself(const System& sys, bool forTerminal) {
  std::string text;
  try {
    text = writeNavexFile(sys.ex);
  } catch (const std::exception&) {
    return "\n";
  }
  const std::string name = exerciseFileName("NAVEX", sys.ex.navexIdent);
  std::string out = "; here it is, to keep as the file " + name + " (the lines between the marks):\n-----\n";
  if (!forTerminal) return out + text + "-----\n";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    appendCp437AsUtf8(out, std::string_view(text).substr(start, end - start), true, false);
    out += "\n";
    start = end + 2;
  }
  return out + "-----\n";
}

}  // namespace

std::string tidyAtStart(HostFiles& files) {
  files.removeStaleTemporaryFiles();
  return tidyBeforeFirstFrame(files);
}

std::string tidyBeforeFirstFrame(HostFiles& files) {
  removeScreenSaveFile(files);
  std::string note;
  for (const std::string& name : recoveryFiles(files)) {
    const std::string shown = hostName(name);
    // NAVEXnn-YYYYMMDD-HHMMSS.DTA: SELECT loads NAVEXnn.DTA.
    std::string base = shown.substr(shown.rfind(kHostSeparator) + 1);
    std::string asStored = base.size() > 20 ? base.substr(0, base.size() - 20) + ".DTA" : base;
    note += "korvale: " + shown + " holds an exercise that was not saved when korvale was ended; to load it, copy "
            "it to a drive as " + asStored + " (for example: cp " + shown + " A/" + asStored +
            ") and choose it with SELECT, or print it with: korvale plan " + shown + "\n";
  }
  return note;
}

namespace {

// The widest line a window at the default position keeps on the screen.
constexpr std::size_t kWidestLine = 74;

// A long path keeps its end.
std::string fitted(const std::string& text) {
  return text.size() <= kWidestLine ? text : "..." + text.substr(text.size() - (kWidestLine - 3));
}

}  // namespace

void showStartNotes(System& sys, const std::string& madeWorkDir) {
  std::vector<std::string> lines;
  const std::vector<std::string> recovered = recoveryFiles(sys.io.files);
  if (recovered.size() == 1) {
    const std::string shown = hostName(recovered.front());
    const std::string base = shown.substr(shown.rfind(kHostSeparator) + 1);
    lines.push_back(fitted("UNSAVED EXERCISE KEPT IN " + shown));
    // NAVEXnn-YYYYMMDD-HHMMSS.DTA: SELECT loads NAVEXnn.DTA.
    if (base.size() > 20) lines.push_back("TO LOAD IT, COPY IT TO A DRIVE AS " + base.substr(0, base.size() - 20) + ".DTA");
  } else if (recovered.size() > 1) {
    lines.push_back(std::to_string(recovered.size()) + " UNSAVED EXERCISES KEPT IN RECOVERY" + kHostSeparator);
    lines.push_back(fitted("THE LATEST: " + hostName(recovered.back()).substr(9)));
  }
  if (!madeWorkDir.empty()) lines.push_back(fitted("NEW WORKING DIRECTORY " + madeWorkDir));
  if (lines.empty()) return;
  lines.resize(3);
  // Host paths are UTF-8; the screen shows CP437.
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition,
              {toCp437(lines[0]), toCp437(lines[1]), toCp437(lines[2])});
  // It stands over the first menu, and goes with the first function.
  sys.screenSave.untilNextCommand = true;
}

std::string saveOnTheWayOut(System& sys, Files& files, const std::string& stamp, const std::string& why,
                            bool forTerminal) {
  std::string note;
  try {
    if (exerciseUnsaved(sys)) {
      std::string name = saveRecoveryFile(sys, stamp);
      note = "korvale: " + why + "; the exercise in memory, not saved, is in " + files.hostPath(name) + "\n";
    }
  } catch (const Fault& f) {
    note = "korvale: " + why + "; the exercise in memory could not be saved (Error " + std::to_string(f.code()) +
           " in " + f.place() + ")" + exerciseItself(sys, forTerminal);
  } catch (const std::exception& e) {
    note = "korvale: " + why + "; the exercise in memory could not be saved (" + e.what() + ")" +
           exerciseItself(sys, forTerminal);
  }
  discardScreenSave(sys);
  return note;
}

}  // namespace korvale
