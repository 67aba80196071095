#pragma once
// Start-up, the main menu loop and the exit question.
#include "shell/system.h"

namespace korvale {

// Reads the settings, paints the background and defines the soft keys.
// Faults (missing files) escape to main().
void startUp(System& sys);
// Hides the soft-key line and sets the labels of the main menu.
void defineMainSoftKeys(System& sys);

// Runs the menus from the head of the main menu until the user leaves
// (ExitProgram escapes) or a fault that no recovery takes escapes.
[[noreturn]] void runMenus(System& sys);

// One visit of the main menu: the head, then passes until a function has
// run. Returns the menu whose head comes next.
Menu mainMenuLoop(System& sys);

// The exit question of both menus: Y leaves (ExitProgram), N goes back to
// the head of the menu that asked.
[[noreturn]] void askExit(System& sys);

// Whether a menu's command buffer names a command: its label as the first six
// characters, or its digit as the whole buffer.
bool commandMatches(const std::string& buffer, std::string_view label, char digit);

}  // namespace korvale
