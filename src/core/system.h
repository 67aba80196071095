#pragma once
// The program's one system object: the machine, the settings, the exercise
// record, the run state and the screen under the message window. Every
// procedure takes it.
#include <string>

#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/line_printer.h"
#include "platform/platform.h"
#include "core/exercise.h"
#include "core/settings.h"

namespace korvale {

enum class Menu { Main, Ipex };

// Control that jumps: continue at the head of a menu loop. Caught only by
// the menu driver.
struct GoToMenu {
  Menu menu;
};

// The user leaves the program (exit question answered Y). Caught by main().
struct ExitProgram {
  int status = kExitOk;
};

enum class Recovery { None, Save, Selection, Shared };

// The function a menu runs, named after the main menu's keys. The IPEX-mode
// menu keeps Ipex for all of its functions, which tells the selection, the
// missing-exercise message and the recoveries to come back to it.
enum class MenuFunction {
  None,    // at the head of the main menu
  New,     // F1 NEW
  Auto,    // F2 AUTO
  Select,  // F3 SELECT
  Change,  // F4 CHANGE
  Print,   // F5 PRINT
  Form,    // F6 FORM
  FpPen,   // F7 FP.PEN, marking a student's plan
  Ipex,    // F8 IPEX and the IPEX-mode menu
};

// "F1".."F8", "" for None.
inline std::string functionText(MenuFunction function) {
  switch (function) {
    case MenuFunction::None: return "";
    case MenuFunction::New: return "F1";
    case MenuFunction::Auto: return "F2";
    case MenuFunction::Select: return "F3";
    case MenuFunction::Change: return "F4";
    case MenuFunction::Print: return "F5";
    case MenuFunction::Form: return "F6";
    case MenuFunction::FpPen: return "F7";
    case MenuFunction::Ipex: return "F8";
  }
  return "";
}

enum class ExerciseKind { Navex, Ipex };

// "NAVEX" or "IPEX", as the screens and the file names show the kind.
inline std::string kindText(ExerciseKind kind) { return kind == ExerciseKind::Ipex ? "IPEX" : "NAVEX"; }

// The title of a printout, which names its file where printouts are files:
// the exercise as its data file is named (what a file name cannot keep made
// "_", as there), and what the printout is ("NAVEX07-plan", "NAVEX#3-form").
inline std::string printoutTitle(ExerciseKind kind, const std::string& ident, const std::string& what) {
  const std::string lastTwo = ident.size() > 2 ? ident.substr(ident.size() - 2) : ident;
  return kindText(kind) + fileNamePart(lastTwo, lastTwo.size()) + "-" + what;
}

// The same for a printout of one student's ("NAVEX#3-mark-Anna_Berg"): the
// student's name (UTF-8) with blanks and what a file name cannot keep made
// "_", cut to a length that leaves the name readable in a listing.
inline std::string printoutTitle(ExerciseKind kind, const std::string& ident, const std::string& what,
                                 const std::string& student) {
  constexpr std::size_t kLongestStudent = 24;
  std::string name = fileNamePart(student, kLongestStudent);
  for (char& c : name)
    if (c == ' ') c = '_';
  return printoutTitle(kind, ident, what) + (name.empty() ? "" : "-" + name);
}

struct RunState {
  ExerciseKind exerciseKind = ExerciseKind::Navex;
  MenuFunction currentFunction = MenuFunction::None;  // the function running
  std::string commandBuffer;
  std::string dataDrive;               // "A:" ...; empty until a save or selection
  float currentRow = 0;                // lines used on the current printed page
  std::string chosenName;              // exercise file being loaded, for messages
  Recovery recovery = Recovery::None;  // the recovery in force
  std::string storedExercise;          // the exercise file last saved or loaded, as written
  std::string rowNote;                 // for row 24 at the next menu head (see noteOnRow24)
  std::string functionBarRow;          // row 24 as the function bar shows it
};

// The screen under the last message window. G.BLD on disk is the saved copy;
// this one serves when the disk cannot take it (a full or read-only working
// directory must not break the window).
struct ScreenSave {
  std::string rows;  // rows 2-22 as screen bytes; empty when nothing is saved
  // The window stands over a menu's head until the next command (the
  // start's notes): the menu loop takes it away before that command draws.
  bool untilNextCommand = false;
};

struct System {
  explicit System(Platform platform) : io(platform), printer(platform.printer) {}

  Platform io;
  Settings settings;
  Exercise ex;
  RunState run;
  ScreenSave screenSave;
  LinePrinter printer;

  // The continue-or-quit wait in which the shared recovery ends (C: the
  // selection of a stored exercise; Q: a jump to a menu). Set at start-up by
  // the program, which knows what follows a load; returns the menu whose head
  // comes after the loaded exercise's follow-up.
  Menu (*continueOrQuit)(System& sys) = nullptr;

  void setNormalColours() {
    io.screen.setColours(colour(settings.normalForeground), colour(settings.normalBackground));
  }
  void setEditColours() {
    io.screen.setColours(colour(settings.editForeground), colour(settings.editBackground));
  }
  // The menu of the current exercise kind.
  Menu currentMenu() const { return run.exerciseKind == ExerciseKind::Ipex ? Menu::Ipex : Menu::Main; }
};

}  // namespace korvale
