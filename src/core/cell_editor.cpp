/*
 * Drives an entry screen one key at a time over the table of cells its subclass supplies. Typed
 * characters gather in st_.entryText, are turned into st_.entryValue and go to the screen's
 * typed(); an arrow first checks and stores the entry, then asks navigate() where to go. The Ask
 * move switches the phase to Asking, where Y confirms and N returns to editing. Set the cells
 * before start(), and call start() before the first step, as it places the field.
 */
#include "core/cell_editor.h"

#include <utility>

#include "core/answer.h"
#include "core/numbers.h"
#include "core/screen_kit.h"

namespace korvale {

void printField(System& sys, int row, int column, const std::string& text, Colours colours) {
  if (colours == Colours::Edit) {
    sys.setEditColours();
  } else {
    sys.setNormalColours();
  }
  sys.io.screen.printAt(row, column, text);
  sys.setNormalColours();
}

float entryNumber(const std::string& text) { return static_cast<float>(leadingNumber(text)); }

bool startsEntry(std::string_view key) {
  return key.size() == 1 && ((key[0] >= '0' && key[0] <= '9') || key[0] == '.');
}

ArrowTraps::ArrowTraps(System& sys) : sys_(sys) {
  sys_.io.keyboard.armTraps({Trap::Up, Trap::Left, Trap::Right, Trap::Down});
}

ArrowTraps::~ArrowTraps() { sys_.io.keyboard.disarmTraps(); }

void showAllDataCorrect(System& sys) {
  sys.run.commandBuffer.clear();
  msg::allDataCorrect(sys);
}

bool askAllDataCorrect(System& sys) {
  showAllDataCorrect(sys);
  const char answer = waitForAnswer(sys, "YN");
  sys.run.commandBuffer = std::string(1, answer);
  return answer == 'Y';
}

// The cell holds only a view of the pattern, so that text must outlive it. The text callbacks stay
// empty and would throw if called, hence the tests of kind before each use.
EntryCell numberCell(int row, int column, std::string_view pattern, std::function<float()> read,
                     std::function<void(float)> store) {
  EntryCell c;
  c.row = row;
  c.column = column;
  c.kind = CellKind::Number;
  c.pattern = pattern;
  c.readNumber = std::move(read);
  c.storeNumber = std::move(store);
  return c;
}

EntryCell textCell(int row, int column, int width, std::function<std::string()> read,
                   std::function<void(const std::string&)> store) {
  EntryCell c;
  c.row = row;
  c.column = column;
  c.kind = CellKind::Text;
  c.width = width;
  c.readText = std::move(read);
  c.storeText = std::move(store);
  return c;
}

// ---- CellEditor ----

CellEditor::CellEditor(System& sys) : sys_(sys) {}

const EntryCell& CellEditor::cell(int index) const { return cells_.at(static_cast<std::size_t>(index)); }

void CellEditor::start(int index, TypingState typing) {
  const EntryCell& c = cell(index);
  // A fresh state also drops an earlier refusal. Nothing else in this base class resets
  // inputRejected, so a screen's own rules have to clear it.
  st_ = FieldEditState{};
  st_.cell = st_.previousCell = index;
  st_.fieldRow = st_.previousRow = c.row;
  st_.fieldColumn = st_.previousColumn = c.column;
  st_.typing = typing;
  phase_ = Phase::Editing;
}

void CellEditor::step(const KeyInput& key) {
  switch (phase_) {
    case Phase::Confirmed: return;
    case Phase::Asking: answer(key); return;
    case Phase::Editing: break;
  }
  if (key.trap) {
    if (*key.trap == Trap::Return) return;  // only the arrows leave a cell
    moveCursor(*key.trap);
  } else if (key.chars.empty()) {
    return;
  } else if (st_.typing == TypingState::Waiting) {
    if (!startsEntry(key.chars)) return;
    st_.entryText = key.chars;
    // The state stays Typing on later cells too, until start() or a screen's rule changes it:
    // after "5", a "-" is taken and gives "5-".
    st_.typing = TypingState::Typing;
  } else {
    st_.entryText += key.chars;  // every key is taken, whatever it yields
  }
  // Arrows get here too, so typed() also runs for the cell just reached. The phase is tested again
  // because ask() may have changed it, and typed() must not run while the question waits.
  if (phase_ == Phase::Editing && st_.typing == TypingState::Typing) afterTyping();
}

void CellEditor::afterTyping() {
  st_.entryValue = entryNumber(st_.entryText);
  typed();
}

void CellEditor::runKeyLoop() {
  ArrowTraps traps(sys_);
  while (phase_ != Phase::Confirmed) step(sys_.io.keyboard.poll());
}

void CellEditor::moveCursor(Trap arrow) {
  if (!leaveCell()) return;
  // Asked only after the store, so the rule sees the record with its new value. On Stay the entry
  // has been stored and emptied all the same.
  const CellMove move = navigate(arrow);
  switch (move.kind) {
    case CellMove::Kind::ToCell: moveTo(move.cell); break;
    case CellMove::Kind::Stay: break;
    case CellMove::Kind::Ask: ask(); break;
  }
}

// Checks and stores the entry; false when the cursor has to stay.
bool CellEditor::leaveCell() {
  if (st_.entryText.empty()) {
    if (checksEmptyEntry()) checkEntry();
    // With no check made, a refusal still standing from before keeps the cursor in the cell.
    return !st_.inputRejected;
  }
  checkEntry();
  if (st_.inputRejected) return false;
  storeEntry();
  return true;
}

void CellEditor::storeEntry() {
  const EntryCell& c = current();
  if (c.kind == CellKind::Number) {
    // The number is taken from entryValue, not from the text, so a limit that typed() or
    // checkEntry() put on it is what gets stored.
    c.storeNumber(st_.entryValue);
  } else {
    c.storeText(st_.entryText);
  }
  entryStored();
  st_.entryText.clear();
}

// Arrival: a number cell's value and a text cell's text start as stored, so
// typing into a text cell appends to its stored text.
void CellEditor::moveTo(int index) {
  const EntryCell& to = cell(index);
  st_.previousCell = st_.cell;
  st_.previousRow = st_.fieldRow;
  st_.previousColumn = st_.fieldColumn;
  st_.cell = index;
  st_.fieldRow = to.row;
  st_.fieldColumn = to.column;
  if (to.kind == CellKind::Number) {
    st_.entryValue = to.readNumber();
  } else {
    st_.entryText = to.readText();
  }
  // The previous cell comes first: when index is already the current cell, both calls draw the
  // same place and the edit colours must win.
  drawCell(st_.previousCell, Colours::Normal);
  drawCell(st_.cell, Colours::Edit);
  sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
}

void CellEditor::ask() {
  st_.entryText.clear();
  showAllDataCorrect(sys_);
  phase_ = Phase::Asking;
}

void CellEditor::answer(const KeyInput& key) {
  const char letter = answerLetter(key.chars, "YN");
  if (letter == 0) return;
  sys_.run.commandBuffer = std::string(1, letter);
  if (letter == 'Y') {
    phase_ = Phase::Confirmed;
    return;
  }
  removeMessage(sys_);
  phase_ = Phase::Editing;
  resumeAfterNo();
  // Tested only now, since resumeAfterNo() may have set the state back to Waiting.
  if (st_.typing == TypingState::Typing) afterTyping();
}

void CellEditor::drawCell(int index, Colours colours) {
  const EntryCell& c = cell(index);
  // A text shorter than its cell leaves the cell's other columns as they
  // stand (only the first key typed blanks the whole cell).
  const std::string text = c.kind == CellKind::Number ? formatPattern(c.readNumber(), c.pattern) : c.readText();
  printField(sys_, c.row, c.column, text, colours);
}

// Shows what is typed but not yet stored, where drawCell() shows the record.
void CellEditor::drawEntry(Colours colours) {
  const EntryCell& c = current();
  const std::string text = c.kind == CellKind::Number ? formatPattern(st_.entryValue, c.pattern) : st_.entryText;
  printField(sys_, c.row, c.column, text, colours);
}

void CellEditor::showCurrent() {
  drawCell(st_.cell, Colours::Edit);
  sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
}

}  // namespace korvale
