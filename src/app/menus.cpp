/*
 * Runs the functions behind the two menus as fixed sequences of calls into the other subsystems,
 * and binds them to keys through two constant command tables. State passes through the shared
 * System: currentFunction records what was chosen and decides where a load leads, while
 * exerciseKind switches between Navex and Ipex. A function that returns leaves the next step to
 * the AfterCommand value in its table row; one that changes menus throws GoToMenu instead. startUp
 * comes before runMenus, since it fills in the settings, the soft keys and the continue-or-quit
 * handler.
 */
#include "app/menus.h"

#include <array>

#include "entry/auto_exercise.h"
#include "entry/entry_screens.h"
#include "grading/plan_table.h"
#include "ipex/ipex_mode.h"
#include "navcalc/flight_plan.h"
#include "output/flight_plan_screen.h"
#include "output/printouts.h"
#include "platform/fault.h"
#include "core/screen_kit.h"
#include "core/settings.h"
#include "storage/storage.h"

namespace korvale {
namespace {

const char* kImageHint =
    "the screen images KVL_BKGR.BLD and KVL_NMNU.BLD belong in the working directory; "
    "create one with: korvale init DIR";

// Decodes the image and drops the result, so only a failure matters. The fault keeps its code and
// place, and its third part becomes the hint on how to get the images.
void checkImage(System& sys, const std::string& name) {
  try {
    decodeScreenImage(sys.io.files.read(name), name);
  } catch (const Fault& f) {
    throw Fault(f.code(), f.place(), kImageHint);
  }
}

void startFunction(System& sys, MenuFunction function) {
  sys.run.currentFunction = function;
  showFunctionBar(sys);
}

// After a load: the plan, then the IPEX-mode menu (after the background)
// when IPEX called the selection, else the flight-plan screen and the main
// menu; also after a fault in a function other than these two.
Menu followUpAfterLoad(System& sys) {
  computeFlightPlan(sys);
  // Tests the function that started the load, not exerciseKind, so callers must set
  // currentFunction before they load.
  if (sys.run.currentFunction == MenuFunction::Ipex) {
    drawBackground(sys);
    return Menu::Ipex;
  }
  showFlightPlan(sys);
  return Menu::Main;
}

// Has the form startUp stores in sys.continueOrQuit: the menu to go to is returned, not thrown.
Menu continueOrQuitThenFollowUp(System& sys) {
  continueOrQuit(sys);
  return followUpAfterLoad(sys);
}

// ---- The main menu's functions ----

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

void runSelect(System& sys) {
  showFunctionBar(sys);
  // Replaces whatever function ran before. A leftover Ipex here would send followUpAfterLoad to
  // the IPEX-mode menu.
  sys.run.currentFunction = MenuFunction::Select;
  selectAndFollowUp(sys);
}

void runChange(System& sys) {
  startFunction(sys, MenuFunction::Change);
  if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
  editGeneralData(sys);
  computeFlightPlan(sys);
  editLegTable(sys);
  // Computed a second time so that the plan shown and offered for saving includes the leg edits;
  // the first pass covers only the general data.
  computeFlightPlan(sys);
  showFlightPlan(sys);
  askSaveExercise(sys);
}

void runPrint(System& sys) {
  startFunction(sys, MenuFunction::Print);
  printFlightPlan(sys);
  showFlightPlan(sys);
}

void runForm(System& sys) {
  startFunction(sys, MenuFunction::Form);
  printBlankForm(sys);
  showFlightPlan(sys);
}

void runFpPen(System& sys) {
  showFunctionBar(sys);
  sys.run.currentFunction = MenuFunction::FpPen;
  showPlanTable(sys);
}

// The IPEX-mode menu takes over with its own labels.
[[noreturn]] void enterIpexMode(System& sys) {
  // The labels must change before the throw, as nothing after it runs.
  defineSoftKeys(sys, ipexMenu());
  throw GoToMenu{Menu::Ipex};
}

void runIpex(System& sys) {
  startFunction(sys, MenuFunction::Ipex);
  sys.run.exerciseKind = ExerciseKind::Ipex;
  enterIpexMode(sys);
}

void runClear(System& sys) { drawBackground(sys); }

void runDos(System& sys) {
  showFunctionBar(sys);
  askExit(sys);
}

// ---- The IPEX-mode menu's functions ----

void runIpexNew(System& sys) {
  showFunctionBar(sys);
  enterFixes(sys);
  askSaveExercise(sys);
  drawBackground(sys);
}

void runIpexChange(System& sys) {
  showFunctionBar(sys);
  if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
  editIpexList(sys);
}

void runIpexPrint(System& sys) {
  showFunctionBar(sys);
  computeInterpolationList(sys);
  printInterpolationList(sys);
}

void runIpexSelect(System& sys) {
  showFunctionBar(sys);
  // Ipex rather than Select: followUpAfterLoad then redraws the background and returns Menu::Ipex,
  // where key 3 of the main menu ends in Menu::Main.
  sys.run.currentFunction = MenuFunction::Ipex;
  selectAndFollowUp(sys);
}

void runNavex(System& sys) {
  showFunctionBar(sys);
  // Clears the Ipex mark along with the exercise kind, so that later loads lead to the main menu
  // again.
  sys.run.currentFunction = MenuFunction::None;
  sys.run.exerciseKind = ExerciseKind::Navex;
  defineSoftKeys(sys, mainMenu());
  throw GoToMenu{Menu::Main};
}

using enum AfterCommand;

// Labels are padded to six characters. The digit matches the function key's number, except that
// key 10 pairs with '0'.
constexpr std::array<MenuCommand, 10> kMainCommands{{
    {1, "NEW   ", '1', runNew, Head},
    {2, "AUTO  ", '2', runAuto, Head},
    {3, "SELECT", '3', runSelect, Head},
    {4, "CHANGE", '4', runChange, Head},
    {5, "PRINT ", '5', runPrint, Head},
    {6, "FORM  ", '6', runForm, Head},
    {7, "FP.PEN", '7', runFpPen, Head},
    {8, "IPEX  ", '8', runIpex, Head},
    {9, "CLEAR ", '9', runClear, NextTest},
    {10, "DOS   ", '0', runDos, Head},
}};

// F2, F6 and F7 have no command here: they type six blanks.
constexpr std::array<MenuCommand, 7> kIpexCommands{{
    {1, "NEW   ", '1', runIpexNew, Head},
    {3, "SELECT", '3', runIpexSelect, Head},
    {4, "CHANGE", '4', runIpexChange, Head},
    {5, "PRINT ", '5', runIpexPrint, Head},
    {8, "NAVEX ", '8', runNavex, Head},
    {9, "CLEAR ", '9', runClear, NextTest},
    {10, "DOS   ", '0', runDos, Head},
}};

}  // namespace

const MenuTable& mainMenu() {
  static const MenuTable table{Menu::Main, MenuFunction::None, kMainCommands};
  return table;
}

const MenuTable& ipexMenu() {
  static const MenuTable table{Menu::Ipex, MenuFunction::Ipex, kIpexCommands};
  return table;
}

void startUp(System& sys) {
  sys.settings = readSettings(sys.io.files);
  // Both images are checked before the first is loaded to the screen, so a bad second one stops
  // start-up early.
  checkImage(sys, "KVL_BKGR.BLD");
  checkImage(sys, "KVL_NMNU.BLD");
  loadScreenImage(sys, "KVL_BKGR.BLD", 0);
  sys.run.exerciseKind = ExerciseKind::Navex;
  sys.continueOrQuit = continueOrQuitThenFollowUp;
  // Return is caught by the file list's trap whatever the lock keys show;
  // the keyboard layer has no lock-key states, so there is nothing to define.
  defineSoftKeys(sys, mainMenu());
}

void runMenus(System& sys) { runMenus(sys, mainMenu(), ipexMenu()); }

void selectAndFollowUp(System& sys) {
  selectExercise(sys);
  // The follow-up runs in full, screens included, before its result is thrown as the jump; control
  // never returns to the calling function.
  throw GoToMenu{followUpAfterLoad(sys)};
}

}  // namespace korvale
