#pragma once
// The menu loops. A menu is a table of commands; one loop runs any table:
// the head, the command buffer and the dispatch, and the soft-key labels
// come from the same table. The tables themselves belong to the program
// (app/), which knows every function.
#include <span>
#include <string>
#include <string_view>

#include "core/system.h"

namespace korvale {

// Where the loop goes on once a command's function has returned.
enum class AfterCommand {
  Head,      // the head of the menu
  NextTest,  // the remaining tests of the same pass (CLEAR)
};

struct MenuCommand {
  int softKey;             // 1..10: the function key that types the label
  std::string_view label;  // six characters
  char digit;              // names the command when it is the whole buffer
  void (*run)(System&);
  AfterCommand after;
};

struct MenuTable {
  Menu menu;
  MenuFunction atHead;                    // the current function while the menu waits
  std::span<const MenuCommand> commands;  // in the order they are tested
};

// The label of a soft key in a menu: its command's, six blanks without one.
std::string_view softKeyLabel(const MenuTable& table, int softKey);
// Hides the soft-key line and gives the ten keys the labels of a menu.
void defineSoftKeys(System& sys, const MenuTable& table);

// Whether a menu's command buffer names a command: its label as the first six
// characters, or its digit as the whole buffer.
bool commandMatches(const std::string& buffer, std::string_view label, char digit);

// One visit of a menu: the head (its soft keys shown, the buffer emptied, its
// current function set), then passes until a command's function has run.
// Returns the menu whose head comes next.
Menu runMenuLoop(System& sys, const MenuTable& table);

// Runs the menus from the head of `main` until the user leaves (ExitProgram
// escapes) or a fault that no recovery takes escapes. A jump (GoToMenu)
// continues at the head of the menu it names.
[[noreturn]] void runMenus(System& sys, const MenuTable& main, const MenuTable& ipex);

// The exit question of both menus: Y leaves (ExitProgram), N goes back to
// the head of the menu that asked.
[[noreturn]] void askExit(System& sys);

}  // namespace korvale
