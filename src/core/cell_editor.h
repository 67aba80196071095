#pragma once
// The cell editor of the entry screens. A screen is a table of cells (where
// each stands, how it is drawn, how its value is read from the record and
// stored into it) plus its rules (where an arrow key leads, what typing does
// to an entry, what is checked on leaving a cell). One step takes one key,
// arrows included, so the loop that polls the keyboard stays thin and a
// screen can be driven key by key.
//
// Every screen works the same way: keys collect in the entry of the current
// cell; an arrow key stores a non-empty entry (after the screen's check) and
// moves; moving past the end asks "ALL DATA CORRECT ? [Y/N]", and Y ends
// the editing.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "core/system.h"

namespace korvale {

// The current cell is drawn in the edit colours, all others in the normal ones.
enum class Colours { Normal, Edit };

// Prints a field's text at its place in those colours; the normal colours are
// in force afterwards.
void printField(System& sys, int row, int column, const std::string& text, Colours colours);

// The numeric value of an entry text as the editors keep it.
float entryNumber(const std::string& text);

// Whether a key may start an entry while the editor waits for a first key:
// a digit or the decimal point.
bool startsEntry(std::string_view key);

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

// Clears commandBuffer and shows "ALL DATA CORRECT ? [Y/N]" under the entry
// screens (row 21, centre column 39).
void showAllDataCorrect(System& sys);

// Shows the question, then waits for Y or N in either case (other keys and
// arrow traps are ignored) and leaves the answer in commandBuffer, in upper
// case. True for yes. The window stays on the screen.
bool askAllDataCorrect(System& sys);

enum class CellKind { Number, Text };

// One cell of a screen. A number cell is drawn through its pattern and
// stores the entry's value; a text cell is drawn as its text, and stores the
// entry's text.
struct EntryCell {
  int row = 0;
  int column = 0;
  CellKind kind = CellKind::Number;
  std::string_view pattern;  // number cells
  int width = 0;             // text cells
  std::function<float()> readNumber;
  std::function<void(float)> storeNumber;
  std::function<std::string()> readText;
  std::function<void(const std::string&)> storeText;
};

EntryCell numberCell(int row, int column, std::string_view pattern, std::function<float()> read,
                     std::function<void(float)> store);
EntryCell textCell(int row, int column, int width, std::function<std::string()> read,
                   std::function<void(const std::string&)> store);

// Where an arrow key leads from the current cell: to a cell (the current one
// included: it is then arrived at again), nowhere, or to the question.
struct CellMove {
  enum class Kind { ToCell, Stay, Ask };
  Kind kind = Kind::Stay;
  int cell = 0;

  static CellMove to(int index) { return {Kind::ToCell, index}; }
  static CellMove stay() { return {Kind::Stay, 0}; }
  static CellMove ask() { return {Kind::Ask, 0}; }
};

// Waiting: only a digit or "." starts an entry, other keys are ignored.
// Typing: every key that yields characters is appended to the entry.
enum class TypingState { Waiting, Typing };

// The working state of the editor: the current cell, the one that was
// current before the last move, and what has been typed into it.
struct FieldEditState {
  int cell = 0;          // index into the screen's table
  int previousCell = 0;
  int fieldRow = 0;      // where the current cell stands
  int fieldColumn = 0;
  int previousRow = 0;   // where the previous cell stands
  int previousColumn = 0;
  std::string entryText;   // the characters typed into the current cell
  float entryValue = 0;    // the number entryText begins with (0 when none)
  bool inputRejected = false;  // the last check refused; its message is still shown
  TypingState typing = TypingState::Typing;
};

class CellEditor {
 public:
  enum class Phase {
    Editing,    // keys go to the current cell; arrows leave it
    Asking,     // "ALL DATA CORRECT ? [Y/N]" waits for its answer
    Confirmed,  // answered Y: editing is over
  };

  explicit CellEditor(System& sys);
  virtual ~CellEditor() = default;
  CellEditor(const CellEditor&) = delete;
  CellEditor& operator=(const CellEditor&) = delete;

  // Makes cell `index` current (and previous) with an empty entry, in the
  // typing state given. Draws nothing.
  void start(int index, TypingState typing);

  // One key. While editing: an arrow leaves the current cell (see the class
  // comment), a key with characters is typed; while asking: Y or N answers
  // and every other key is ignored. An empty input does nothing.
  void step(const KeyInput& key);

  // Polls the keyboard with the four arrow keys armed, one step per poll,
  // until the question is answered Y; the traps are disarmed on the way out.
  void runKeyLoop();

  Phase phase() const { return phase_; }
  bool confirmed() const { return phase_ == Phase::Confirmed; }
  const FieldEditState& state() const { return st_; }
  int cellCount() const { return static_cast<int>(cells_.size()); }
  const EntryCell& cell(int index) const;

 protected:
  void setCells(std::vector<EntryCell> cells) { cells_ = std::move(cells); }

  // ---- The screen's rules ----

  // Which cell an arrow key leads to from the current one.
  virtual CellMove navigate(Trap arrow) const = 0;
  // After a key was typed in the typing state, and after a move or the
  // answer N while still typing: the limits of the entry and its drawing.
  // entryValue already holds the number entryText begins with.
  virtual void typed() = 0;
  // The check made when the current cell is left: it refuses the entry by
  // setting st_.inputRejected. Accepts everything unless a screen says more.
  virtual void checkEntry() {}
  // Whether leaving the current cell with nothing typed is checked too.
  virtual bool checksEmptyEntry() const { return false; }
  // After the entry of the cell being left was stored (entryText still holds it).
  virtual void entryStored() {}
  // After the answer N, with the question's window already removed.
  virtual void resumeAfterNo() {}
  // Draws a cell with its stored value.
  virtual void drawCell(int index, Colours colours);

  // ---- For the rules ----

  const EntryCell& current() const { return cell(st_.cell); }
  // The entry at the current cell: a number through the pattern, a text as typed.
  void drawEntry(Colours colours);
  // The current cell in the edit colours, the text cursor at its start.
  void showCurrent();

  System& sys_;
  FieldEditState st_;

 private:
  // One arrow key: leaves the cell (storing its entry), then moves or asks.
  void moveCursor(Trap arrow);
  void afterTyping();
  bool leaveCell();
  // Writes the entry into the cell's table and empties it.
  void storeEntry();
  void moveTo(int index);
  void ask();
  void answer(const KeyInput& key);

  std::vector<EntryCell> cells_;
  Phase phase_ = Phase::Editing;
};

}  // namespace korvale
