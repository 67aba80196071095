// NEW in the IPEX-mode menu: the fixes of an interpolation exercise, typed
// leg by leg in flight order, each with its distance on the map from the
// beginning of its leg. The fix list file grows line by line as they come.
#include <cmath>
#include <string>

#include "ipex/fix_list.h"
#include "ipex/ipex_mode.h"
#include "core/line_input.h"
#include "core/numbers.h"
#include "core/recovery.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"

namespace korvale {
namespace {

constexpr int kLastInputRow = 22;  // an input row beyond it starts a clean screen at kTopInputRow
constexpr int kTopInputRow = 3;
constexpr int kLastAnswerZone = 57;
constexpr int kAnswerZones[] = {15, 29, 43, kLastAnswerZone};
constexpr const char* kInstruction = "ENTER DESCRIPTION OF FIX. AT END OF LEG ENTER TP OR FP RESPECTIVLY";

class FixEntry {
 public:
  explicit FixEntry(System& sys) : sys_(sys), screen_(sys.io.screen) {}

  void run() {
    const Exercise& ex = sys_.ex;
    if (!ex.inMemory() || ex.mapScale == 0) msg::noExerciseInMemory(sys_);
    drawBackground(sys_);
    const float mapScale = askMapScale(ex.mapScale);
    fileName_ = exerciseFileName("IPEX", ex.navexIdent, ".TMP");
    writeLine(fixListFirstLine(ex.navexIdent, mapScale));

    FixListBuilder list(ex.navexIdent, mapScale, ex.legs());
    while (!list.finished()) {
      const int leg = list.leg();
      startLeg(list.fixCount());
      for (;;) {
        const std::string description = askDescription();
        const FixAnswer answer = list.description(description);
        if (answer == FixAnswer::Fix) {
          const float distance = askDistance(description, leg, mapScale);
          list.distance(distance);
          writeLine(fixLine(description, distance));
          nextInputRow();
          continue;
        }
        if (answer == FixAnswer::LegEnd) turningPoint(leg);
        break;
      }
    }
    writeLine(kFixListEndLine);
    drawBackground(sys_);
  }

 private:
  // The scale of the map the fixes are measured on: that of the exercise,
  // asked for when the exercise is in NM (1 keeps NM); an answer outside
  // 1:50000 to 1:500000 rings the bell and is asked again.
  float askMapScale(float scale) {
    for (;;) {
      if (scale == 1) {
        screen_.printAt(12, 30, "MAP SCALE 1:");
        scale = static_cast<float>(numberReply(readLine(sys_)));
        drawBackground(sys_);
      }
      if (acceptableFixMapScale(scale)) return scale;
      scale = 1;
      sys_.io.speaker.beep();
    }
  }

  void startLeg(int fixCount) {
    if (fixCount == 0) {
      screen_.print("** START **");
      screen_.newLine();
      screen_.newLine();
    }
    inputRow_ = screen_.row();
    screen_.setColours(colour(sys_.settings.messageForeground), 0);
    screen_.printAt(25, 7, kInstruction);
    sys_.setNormalColours();
  }

  // A description with a double quote would end its text early when the
  // file is read: the bell, and the question again.
  std::string askDescription() {
    for (;;) {
      screen_.printAt(inputRow_, 1, "NEXT FIX : ");
      const int answerColumn = screen_.column();
      const std::string line = readLine(sys_);
      std::string description = textReply(line);
      if (description.find('"') == std::string::npos) return description;
      sys_.io.speaker.beep();
      screen_.printAt(inputRow_, answerColumn, std::string(line.size(), ' '));
    }
  }

  // The distance is typed in the first print zone after the prompt, or on
  // the next row after a long prompt. A number too large for a stored value
  // rings the bell and is asked again.
  float askDistance(const std::string& description, int leg, float mapScale) {
    const std::string from = leg == 1 ? "START" : "TP" + printedNumber(static_cast<float>(leg - 1));
    const std::string prompt =
        "DISTANCE ON MAP FROM " + from + " TO " + description + (mapScale != 1 ? " (mm):" : " (N.m.):");
    for (;;) {
      screen_.printAt(inputRow_, 1, prompt);
      moveToAnswerZone();
      const int answerRow = screen_.row(), answerColumn = screen_.column();
      const std::string line = readLine(sys_);
      // Rounded from the typed digits, then stored: rounding the stored
      // single-precision value would take 15.445 for 15.4449997.
      const auto distance = static_cast<float>(roundedLeadingNumber(line, 2));
      if (std::isfinite(distance)) return distance;
      sys_.io.speaker.beep();
      screen_.printAt(answerRow, answerColumn, std::string(line.size(), ' '));
    }
  }

  void moveToAnswerZone() {
    const int cursor = screen_.column();
    for (int zone : kAnswerZones) {
      if (zone > cursor) {
        screen_.locate(screen_.row(), zone);
        return;
      }
    }
    screen_.newLine();
  }

  // One empty row between fixes; past row 22 a clean screen from row 3.
  void nextInputRow() {
    screen_.newLine();
    screen_.newLine();
    inputRow_ += 2;
    if (inputRow_ > kLastInputRow) {
      inputRow_ = kTopInputRow;
      drawBackground(sys_);
    }
  }

  void turningPoint(int leg) {
    writeLine(kTurningPointLine);
    drawBackground(sys_);
    screen_.printAt(2, 1, "** TP " + printedNumber(static_cast<float>(leg)) + " **        ");
    screen_.newLine();
    screen_.newLine();
  }

  // The file holds every line given so far, so that it stands on disk as
  // far as the entry has come.
  void writeLine(const std::string& line) {
    written_ += line;
    sys_.io.files.write(fileName_, written_);
  }

  System& sys_;
  TextScreen& screen_;
  std::string fileName_;
  std::string written_;
  int inputRow_ = 0;
};

}  // namespace

void enterFixes(System& sys) {
  withSharedRecovery(sys, [&] { FixEntry(sys).run(); });
}

}  // namespace korvale
