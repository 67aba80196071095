#include "app/session.h"

#include "platform/fault.h"
#include "core/screen_kit.h"
#include "storage/recovery_file.h"

namespace korvale {
namespace {

// A program name "RECOVERY\NAVEX07-....DTA" as the host shows it.
std::string hostName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (c == '\\') c = '/';
  return shown;
}

}  // namespace

std::string tidyAtStart(HostFiles& files) {
  files.removeStaleTemporaryFiles();
  removeScreenSaveFile(files);
  std::string note;
  for (const std::string& name : recoveryFiles(files)) {
    const std::string shown = hostName(name);
    // NAVEXnn-YYYYMMDD-HHMMSS.DTA: SELECT loads NAVEXnn.DTA.
    std::string base = shown.substr(shown.rfind('/') + 1);
    std::string asStored = base.size() > 20 ? base.substr(0, base.size() - 20) + ".DTA" : base;
    note += "korvale: " + shown + " holds an exercise that was not saved when korvale was ended; to load it, copy "
            "it to a drive as " + asStored + " (for example: cp " + shown + " A/" + asStored +
            ") and choose it with SELECT, or print it with: korvale plan " + shown + "\n";
  }
  return note;
}

std::string saveOnTheWayOut(System& sys, Files& files, const std::string& stamp, const std::string& why) {
  std::string note;
  try {
    if (exerciseUnsaved(sys)) {
      std::string name = saveRecoveryFile(sys, stamp);
      note = "korvale: " + why + "; the exercise in memory, not saved, is in " + files.hostPath(name) + "\n";
    }
  } catch (const Fault& f) {
    note = "korvale: " + why + "; the exercise in memory could not be saved (Error " + std::to_string(f.code()) +
           " in " + f.place() + ")\n";
  } catch (const std::exception& e) {
    note = "korvale: " + why + "; the exercise in memory could not be saved (" + e.what() + ")\n";
  }
  discardScreenSave(sys);
  return note;
}

}  // namespace korvale
