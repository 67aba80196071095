// The save question and the save to the data drive, with the save recovery:
// a file or device fault while the exercise file is written shows
// "DISK NOT READY." and asks for the drive again.
#include <cctype>

#include "platform/fault.h"
#include "core/answer.h"
#include "core/line_input.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"
#include "storage/recovery_file.h"
#include "storage/storage.h"
#include "storage/storage_messages.h"

namespace korvale {
namespace {

// Sets the recovery in force for the life of an operation.
class RecoveryScope {
 public:
  RecoveryScope(System& sys, Recovery r) : sys_(sys), before_(sys.run.recovery) { sys.run.recovery = r; }
  ~RecoveryScope() { sys_.run.recovery = before_; }
  RecoveryScope(const RecoveryScope&) = delete;
  RecoveryScope& operator=(const RecoveryScope&) = delete;

 private:
  System& sys_;
  Recovery before_;
};

bool acceptedDriveLetter(char c) { return (c >= 'A' && c <= 'M') || (c >= 'a' && c <= 'm'); }

// Writes the exercise file of the current kind to `path`. An IPEX exercise is
// the fix file copied byte for byte; the fix file goes only once the copy is
// in place.
void writeExerciseFile(System& sys, const std::string& path) {
  if (sys.run.exerciseKind == ExerciseKind::Ipex) {
    std::string fixFile = exerciseFileName("IPEX", sys.ex.navexIdent, ".TMP");
    sys.io.files.write(path, sys.io.files.read(fixFile));
    sys.io.files.remove(fixFile);
    return;
  }
  sys.io.files.write(path, writeNavexFile(sys.ex));
  markExerciseStored(sys);
}

}  // namespace

namespace {
constexpr LineInputRules kDriveAnswerRules{.leftArrowErases = true, .escapeClears = true, .maxLength = 255};

// After a failed write the user may give up the save: Esc on an empty answer,
// announced on the bottom row, so a drive that never gets ready cannot hold
// the program in the question.
constexpr const char* kLeaveHint = "PRESS Esc TO LEAVE WITHOUT SAVING";

void showBottomRow(System& sys, const std::string& text) {
  auto& screen = sys.io.screen;
  screen.setColours(colour(sys.settings.messageForeground), 0);
  std::string row(80, ' ');
  row.replace(static_cast<std::size_t>(40 - static_cast<int>(text.size()) / 2), text.size(), text);
  screen.printAt(25, 1, row);
  sys.setNormalColours();
}
}  // namespace

std::string readDriveAnswer(System& sys) { return readLine(sys, kDriveAnswerRules); }

namespace {
// The drive letter a drive text names ("b:" gives B), or 0 for a place in
// the working directory.
char driveOf(const std::string& drive) {
  if (drive.size() < 2 || drive[1] != ':') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
}
}  // namespace

void applyDriveAnswer(System& sys, const std::string& typed) {
  const char before = driveOf(sys.run.dataDrive);
  // A text reply: without its leading blanks, up to a comma or within quotes.
  const std::string answer = textReply(typed);
  if (!answer.empty()) sys.run.dataDrive = answer;
  if (sys.run.dataDrive.size() == 1) sys.run.dataDrive += ":";
  // The drives stay open from their first use; turning to another drive
  // opens that one again, as a disk put into a drive is read anew.
  const char now = driveOf(sys.run.dataDrive);
  if (now != 0 && now != before) sys.io.files.driveChanged(now);
}

void askSaveExercise(System& sys) {
  auto& screen = sys.io.screen;
  screen.locate(25, 1);
  screen.setColours(colour(sys.settings.messageForeground), 0);
  screen.print(std::string(23, ' ') + " SAVE THIS " + kindText(sys.run.exerciseKind) + " ON DISK? [Y/N] " +
               std::string(20, ' '));
  sys.setNormalColours();
  const char answer = waitForAnswer(sys, "YN");
  screen.setBackground(0);
  screen.locate(25, 1);
  screen.print(std::string(80, ' '));
  sys.setNormalColours();
  if (answer == 'Y') saveExercise(sys);
}

namespace {

// Where the exercise file went, on row 24 once the menu is back, as the
// printouts say where they went; inside the working directory it is named
// as the program names it ("A/NAVEX07.DTA").
void noteWhereSaved(System& sys, const std::string& path) {
  try {
    std::string place = sys.io.files.hostPath(path);
    const std::string workDir = sys.io.files.hostPath("");
    if (!workDir.empty() && place.size() > workDir.size() && place.rfind(workDir, 0) == 0 &&
        (place[workDir.size()] == '/' || place[workDir.size()] == '\\'))
      place.erase(0, workDir.size() + 1);
    noteOnRow24(sys, "Exercise saved to " + place);
  } catch (const Fault&) {
    // No host path to tell: the save itself went well.
  }
}

}  // namespace

void saveExercise(System& sys) {
  RecoveryScope recovery(sys, Recovery::Save);
  auto& screen = sys.io.screen;
  if (sys.run.dataDrive.empty()) sys.run.dataDrive = "A:";
  drawBackground(sys);
  bool writeFailed = false;
  for (;;) {
    screen.printAt(12, 26, " SAVE THIS " + kindText(sys.run.exerciseKind) + " ON DRIVE ");
    screen.printAt(12, 52, sys.run.dataDrive);
    screen.locate(12, 52);
    std::optional<std::string> reply =
        writeFailed ? readLineOrCancel(sys, kDriveAnswerRules) : std::optional(readDriveAnswer(sys));
    drawBackground(sys);
    if (writeFailed) showBottomRow(sys, "");
    if (!reply) return;
    const std::string& answer = *reply;
    applyDriveAnswer(sys, answer);
    if (!acceptedDriveLetter(sys.run.dataDrive[0])) {
      sys.io.speaker.beep();
      continue;
    }
    std::string path = sys.run.dataDrive + exerciseFileName(kindText(sys.run.exerciseKind), sys.ex.navexIdent);
    try {
      writeExerciseFile(sys, path);
    } catch (const Fault& fault) {
      if (fault.code() < errc::kBadFileNumber) throw;
      msg::diskNotReady(sys);
      writeFailed = true;
      showBottomRow(sys, kLeaveHint);
      continue;
    }
    noteWhereSaved(sys, path);
    if (sys.run.exerciseKind != ExerciseKind::Ipex) drawBackground(sys);
    return;
  }
}

}  // namespace korvale
