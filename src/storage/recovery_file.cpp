#include "storage/recovery_file.h"

#include <algorithm>

#include "platform/fault.h"
#include "formats/exercise_file.h"

namespace korvale {

bool exerciseUnsaved(const System& sys) {
  return sys.ex.inMemory() && writeNavexFile(sys.ex) != sys.run.storedExercise;
}

void markExerciseStored(System& sys) { sys.run.storedExercise = writeNavexFile(sys.ex); }

// The stored text is left alone, so a recovered exercise still counts as unsaved.
std::string saveRecoveryFile(System& sys, const std::string& stamp) {
  const std::string folder = kRecoveryFolder;
  sys.io.files.makeFolder(folder);
  const std::string name = folder + "\\" + exerciseFileName("NAVEX", sys.ex.navexIdent, "-" + stamp + ".DTA");
  sys.io.files.write(name, writeNavexFile(sys.ex));
  return name;
}

std::vector<std::string> recoveryFiles(Files& files) {
  std::vector<std::string> names;
  // Looked at first: the usual start has no RECOVERY, and a fault thrown
  // for it (the first exception of a process sets up the unwinder) would
  // cost the start more than the look.
  if (!files.exists(kRecoveryFolder)) return {};
  try {
    for (const DirEntry& e : files.list(std::string(kRecoveryFolder) + "\\NAVEX*.DTA"))
      if (!e.isDirectory) names.push_back(std::string(kRecoveryFolder) + "\\" + e.name);
  } catch (const Fault&) {
    return {};  // no folder RECOVERY: nothing was recovered
  }
  // By the stamp at the end: NAVEXnn-YYYYMMDD-HHMMSS.DTA.
  auto stampOf = [](const std::string& n) { return n.size() < 19 ? n : n.substr(n.size() - 19); };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return stampOf(a) < stampOf(b);
  });
  return names;
}

}  // namespace korvale
