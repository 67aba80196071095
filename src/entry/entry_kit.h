#pragma once
// What the entry screens share: the field editor's working state, the arrow
// traps armed for the life of an editor, and the "ALL DATA CORRECT" question.
#include <string>

#include "shell/system.h"

namespace korvale {

// The working state of a field editor: the field being edited, the one that
// was current before the last move, and what has been typed into it.
struct FieldEditState {
  int fieldRow = 0;
  int fieldColumn = 0;
  int previousRow = 0;
  int previousColumn = 0;
  std::string entryText;   // the characters typed into the current field
  float entryValue = 0;    // the number entryText begins with (0 when none)
  bool inputRejected = false;  // the last check refused; its message is still shown
};

// Arms the four arrow traps for as long as it lives, so that an editor left
// by an exception (a fault, a jump to a menu) leaves the menus without traps.
class ArrowTraps {
 public:
  explicit ArrowTraps(System& sys);
  ~ArrowTraps();
  ArrowTraps(const ArrowTraps&) = delete;
  ArrowTraps& operator=(const ArrowTraps&) = delete;

 private:
  System& sys_;
};

// The current field is drawn in the edit colours, all others in the normal ones.
enum class Colours { Normal, Edit };

// Prints a field's text at its place in those colours; the normal colours are
// in force afterwards.
void printField(System& sys, int row, int column, const std::string& text, Colours colours);

// The numeric value of an entry text as the editors keep it.
float entryNumber(const std::string& text);

// Clears commandBuffer, shows "ALL DATA CORRECT ? [Y/N]" under the entry
// screens (row 21, centre column 39) and reads keys into commandBuffer until
// one is Y, y, N or n; other keys and arrow traps are ignored. True for yes.
// The window stays on the screen.
bool askAllDataCorrect(System& sys);

}  // namespace korvale
