#include "core/menus.h"

#include "core/answer.h"
#include "core/screen_kit.h"

namespace korvale {
namespace {

constexpr std::string_view kBlankLabel = "      ";

void menuHead(System& sys, const MenuTable& table) {
  // The labels are set here as well, so that a jump into a menu finds its own.
  for (int k = 1; k <= 10; ++k) sys.io.keyboard.setSoftKey(k, std::string(softKeyLabel(table, k)));
  sys.io.screen.setColours(7, 0);
  sys.io.screen.showSoftKeys(sys.io.keyboard.softKeys());
  sys.setNormalColours();
  showRowNote(sys);
  sys.run.commandBuffer.clear();
  sys.run.currentFunction = table.atHead;
}

}  // namespace

std::string_view softKeyLabel(const MenuTable& table, int softKey) {
  for (const MenuCommand& c : table.commands)
    if (c.softKey == softKey) return c.label;
  return kBlankLabel;
}

void defineSoftKeys(System& sys, const MenuTable& table) {
  sys.io.screen.hideSoftKeys();
  for (int k = 1; k <= 10; ++k) sys.io.keyboard.setSoftKey(k, std::string(softKeyLabel(table, k)));
}

// The digit counts only when it stands alone in the buffer, whereas a label may be followed by
// more characters.
bool commandMatches(const std::string& buffer, std::string_view label, char digit) {
  return buffer.compare(0, 6, label) == 0 || (buffer.size() == 1 && buffer[0] == digit);
}

Menu runMenuLoop(System& sys, const MenuTable& table) {
  menuHead(sys, table);
  std::string& buffer = sys.run.commandBuffer;
  for (;;) {
    buffer += sys.io.keyboard.poll().chars;
    // A stray leading blank is dropped once the buffer holds seven characters.
    if (!buffer.empty() && buffer[0] == ' ' && buffer.size() > 6) buffer = buffer.substr(buffer.size() - 6);
    for (const MenuCommand& command : table.commands) {
      if (!commandMatches(buffer, command.label, command.digit)) continue;
      buffer.clear();
      // A window left standing over the head goes whole, with what was under it.
      if (sys.screenSave.untilNextCommand) removeMessage(sys);
      command.run(sys);
      if (command.after == AfterCommand::Head) return table.menu;
    }
    if (buffer.size() > 6) return table.menu;
  }
}

void runMenus(System& sys, const MenuTable& main, const MenuTable& ipex) {
  Menu next = Menu::Main;
  for (;;) {
    try {
      next = runMenuLoop(sys, next == Menu::Main ? main : ipex);
    } catch (const GoToMenu& jump) {
      next = jump.menu;
    }
  }
}

// Does not return: Y throws ExitProgram, which runMenus() lets through, and N throws GoToMenu,
// which it catches to start the current menu afresh.
void askExit(System& sys) {
  msg::exitQuestion(sys);
  if (waitForAnswer(sys, "YN") == 'Y') {
    sys.setNormalColours();
    sys.io.screen.clear();
    discardScreenSave(sys);
    throw ExitProgram{kExitOk};
  }
  removeMessage(sys);
  throw GoToMenu{sys.currentMenu()};
}

}  // namespace korvale
