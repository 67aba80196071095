#pragma once
// The program's menus: the main menu and the IPEX-mode menu as tables, the
// fixed sequence of every function, and start-up. This is the one layer that
// knows every subsystem.
#include "core/menus.h"
#include "core/system.h"

namespace korvale {

const MenuTable& mainMenu();
const MenuTable& ipexMenu();

// Reads the settings, paints the background, defines the main menu's soft
// keys and sets up the continue-or-quit wait. Faults (missing files) escape.
void startUp(System& sys);

// Runs the program's menus from the head of the main menu until the user
// leaves (ExitProgram escapes) or a fault that no recovery takes escapes.
[[noreturn]] void runMenus(System& sys);

// The selection of a stored exercise with what follows a load: the plan is
// computed, then the IPEX-mode menu's head (after the background) when IPEX
// called it, else the flight-plan screen and the main menu's head. Quitting
// jumps to a menu as well.
[[noreturn]] void selectAndFollowUp(System& sys);

}  // namespace korvale
