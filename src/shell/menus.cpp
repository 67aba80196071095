/*
 * Prepares the screen and settings once, then runs the main menu as a polling loop over a shared
 * command buffer. Soft-key labels and single digits collect in that buffer, and a match starts a
 * fixed sequence of procedures. Control returns to the menu head either by a returned Menu or by a
 * thrown GoToMenu, which the outer loop catches. Each visit resets the buffer and the current
 * function, so nothing typed earlier leaks into the next choice.
 */
#include "shell/menus.h"

#include "platform/fault.h"
#include "shell/procedures.h"
#include "shell/screen_kit.h"
#include "shell/settings.h"

namespace korvale {
namespace {

// Each label is padded to exactly six characters because commandMatches compares six; a shorter
// one would never match.
constexpr std::array<const char*, 10> kMainLabels = {"NEW   ", "AUTO  ", "SELECT", "CHANGE", "PRINT ",
                                                     "FORM  ", "FP.PEN", "IPEX  ", "CLEAR ", "DOS   "};

const char* kImageHint =
    "the screen images KVL_BKGR.BLD and KVL_NMNU.BLD belong in the working directory; "
    "create one with: korvale init DIR";

// The decoded image is discarded; only a fault matters here, and it is thrown again with its code
// and place kept but the hint added.
void checkImage(System& sys, const std::string& name) {
  try {
    decodeScreenImage(sys.io.files.read(name), name);
  } catch (const Fault& f) {
    throw Fault(f.code(), f.place(), kImageHint);
  }
}

void menuHead(System& sys) {
  sys.io.screen.setColours(7, 0);
  sys.io.screen.showSoftKeys(sys.io.keyboard.softKeys());
  sys.setNormalColours();
  sys.run.commandBuffer.clear();
  sys.run.currentFunction = MenuFunction::None;
}

void startFunction(System& sys, MenuFunction function) {
  sys.run.currentFunction = function;
  showFunctionBar(sys);
}

// The fixed sequences of the main menu's functions.
void runNew(System& sys) {
  startFunction(sys, MenuFunction::New);
  newExercise(sys);
  editLegTable(sys);
  computeFlightPlan(sys);
  showFlightPlan(sys);
  askSaveExercise(sys);
}

void runAuto(System& sys) {
  startFunction(sys, MenuFunction::Auto);
  generateAutoExercise(sys);
  computeFlightPlan(sys);
  drawBackground(sys);
  showPlanTable(sys);
  askSaveExercise(sys);
  drawBackground(sys);
}

void runChange(System& sys) {
  startFunction(sys, MenuFunction::Change);
  // This call throws rather than returns, so the editors below never run without an exercise.
  if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
  editGeneralData(sys);
  computeFlightPlan(sys);
  editLegTable(sys);
  // The leg table may have changed since the first computation, so the plan is computed again
  // before it is shown.
  computeFlightPlan(sys);
  showFlightPlan(sys);
  askSaveExercise(sys);
}

}  // namespace

// A digit counts only when it stands alone: '1' matches NEW, but '12' does not. A buffer shorter
// than six characters cannot match a label.
bool commandMatches(const std::string& buffer, std::string_view label, char digit) {
  return buffer.compare(0, 6, label) == 0 || (buffer.size() == 1 && buffer[0] == digit);
}

void defineMainSoftKeys(System& sys) {
  sys.io.screen.hideSoftKeys();
  for (int k = 1; k <= 10; ++k) sys.io.keyboard.setSoftKey(k, kMainLabels[static_cast<std::size_t>(k - 1)]);
}

void startUp(System& sys) {
  sys.settings = readSettings(sys.io.files);
  // Both images are checked before the first is drawn, so a missing one stops the start with the
  // hint.
  checkImage(sys, "KVL_BKGR.BLD");
  checkImage(sys, "KVL_NMNU.BLD");
  loadScreenImage(sys, "KVL_BKGR.BLD", 0);
  sys.run.exerciseKind = ExerciseKind::Navex;
  // Return is caught by the file list's trap whatever the lock keys show;
  // the keyboard layer has no lock-key states, so there is nothing to define.
  defineMainSoftKeys(sys);
}

Menu mainMenuLoop(System& sys) {
  menuHead(sys);
  std::string& buffer = sys.run.commandBuffer;
  for (;;) {
    buffer += sys.io.keyboard.poll().chars;
    // Drops what precedes the last six characters when the buffer starts with a blank: a blank
    // followed by 'NEW   ' is seven characters and becomes 'NEW   ', which matches.
    if (!buffer.empty() && buffer[0] == ' ' && buffer.size() > 6) buffer = buffer.substr(buffer.size() - 6);

    // A match empties the buffer before its function runs, so the later tests of the same pass see
    // no command.
    auto is = [&](std::string_view label, char digit) {
      if (!commandMatches(buffer, label, digit)) return false;
      buffer.clear();
      return true;
    };
    if (is("NEW   ", '1')) { runNew(sys); return Menu::Main; }
    if (is("AUTO  ", '2')) { runAuto(sys); return Menu::Main; }
    if (is("SELECT", '3')) {
      showFunctionBar(sys);
      sys.run.currentFunction = MenuFunction::Select;
      selectExercise(sys);
    }
    if (is("CHANGE", '4')) { runChange(sys); return Menu::Main; }
    if (is("PRINT ", '5')) {
      startFunction(sys, MenuFunction::Print);
      printFlightPlan(sys);
      showFlightPlan(sys);
      return Menu::Main;
    }
    if (is("FORM  ", '6')) {
      startFunction(sys, MenuFunction::Form);
      printBlankForm(sys);
      showFlightPlan(sys);
      return Menu::Main;
    }
    if (is("FP.PEN", '7')) {
      showFunctionBar(sys);
      // Set before the call because showPlanTable chooses between display and marking mode by it.
      sys.run.currentFunction = MenuFunction::FpPen;
      showPlanTable(sys);
      return Menu::Main;
    }
    if (is("IPEX  ", '8')) {
      startFunction(sys, MenuFunction::Ipex);
      sys.run.exerciseKind = ExerciseKind::Ipex;
      enterIpexMode(sys);
    }
    // CLEAR goes on with the remaining tests instead of ending the pass.
    if (is("CLEAR ", '9')) drawBackground(sys);
    if (is("DOS   ", '0')) {
      showFunctionBar(sys);
      askExit(sys);
    }
    // More than six characters without a match cannot become a command; returning restarts the
    // menu, whose head empties the buffer.
    if (buffer.size() > 6) return Menu::Main;
  }
}

void askExit(System& sys) {
  msg::exitQuestion(sys);
  for (;;) {
    const KeyInput in = sys.io.keyboard.poll();
    // Keys that deliver more than one character become a null character here and so answer neither
    // question.
    const char key = in.chars.size() == 1 ? in.chars[0] : '\0';
    if (key == 'Y' || key == 'y') {
      sys.setNormalColours();
      sys.io.screen.clear();
      if (sys.io.files.exists("G.BLD")) sys.io.files.remove("G.BLD");
      throw ExitProgram{0};
    }
    if (key == 'N' || key == 'n') {
      removeMessage(sys);
      throw GoToMenu{sys.currentMenu()};
    }
  }
}

void runMenus(System& sys) {
  Menu next = Menu::Main;
  for (;;) {
    // The try block sits inside the loop so that a jump only selects the next head; ExitProgram is
    // not caught and ends the loop.
    try {
      if (next == Menu::Main) {
        next = mainMenuLoop(sys);
      } else {
        enterIpexMode(sys);
      }
    } catch (const GoToMenu& jump) {
      next = jump.menu;
    }
  }
}

}  // namespace korvale
