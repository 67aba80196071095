#include "grading/student_plan_editor.h"

#include <string>
#include <string_view>
#include <vector>

#include "grading/penalty_screen.h"
#include "grading/plan_table.h"
#include "core/numbers.h"
#include "core/plan_layout.h"
#include "core/settings.h"

namespace korvale {
namespace {

constexpr std::string_view kNumberPattern = "###.#";
constexpr int kTextWidth = 2;
constexpr int kCellsPerLeg = 5;
constexpr char kCursorBlock[] = "\xDB";  // "█"

// An entry longer than this or above kMaxEntry is dropped while typing.
constexpr std::size_t kMaxEntryLength = 5;
constexpr float kMaxEntry = 360;
constexpr float kMaxMinutesOrSeconds = 59;

bool holdsNothing(const EntryCell& c) {
  return c.kind == CellKind::Number ? c.readNumber() == 0 : c.readText().empty();
}

}  // namespace

PlanTableEditor::PlanTableEditor(System& sys)
    : CellEditor(sys), ex_(sys.ex), legs_(planTableLegs(sys.ex)), tracksGiven_(givesTrueTracks(sys.ex)) {
  using namespace ruledTable;
  StudentTables& t = ex_.student();
  std::vector<EntryCell> cells;
  for (int leg = 1; leg <= legs_; ++leg) {
    const auto k = static_cast<std::size_t>(leg);
    const int row = planTableLegRow(leg);
    auto number = [&](int column, LegTable<float>& table) {
      cells.push_back(numberCell(
          row, column, kNumberPattern, [&table, k] { return table[k]; }, [&table, k](float v) { table[k] = v; }));
    };
    auto text = [&](int column, LegTable<std::string>& table) {
      cells.push_back(textCell(
          row, column, kTextWidth, [&table, k] { return table[k]; },
          [&table, k](const std::string& v) { table[k] = v; }));
    };
    number(kTrackColumn, t.studentTrack);
    number(kHeadingColumn, t.studentHeading);
    number(kGroundSpeedColumn, t.studentGroundSpeed);
    text(kMinutesColumn, t.studentLegMinutes);
    text(kSecondsColumn, t.studentLegSeconds);
  }
  setCells(std::move(cells));
}

void PlanTableEditor::begin() {
  start(tracksGiven_ ? 1 : 0, TypingState::Waiting);
  // Only the block: what the first cell holds shows once the cursor comes back.
  auto& screen = sys_.io.screen;
  screen.setColours(colour(sys_.settings.cursorBlockForeground), colour(sys_.settings.editBackground));
  screen.printAt(state().fieldRow, state().fieldColumn, kCursorBlock);
  sys_.setNormalColours();
  screen.locate(state().fieldRow, state().fieldColumn);
}

void PlanTableEditor::run() {
  begin();
  runKeyLoop();
}

// Up and down keep the column, left and right walk through the cells in
// reading order, past the TT cells of a "#" exercise. Below the last leg
// the question is asked; up in leg 1 and left in the first cell stay.
CellMove PlanTableEditor::navigate(Trap arrow) const {
  int f = fieldNumber();
  switch (arrow) {
    case Trap::Up:
      if (f > kCellsPerLeg) f -= kCellsPerLeg;
      break;
    case Trap::Down: f += kCellsPerLeg; break;
    case Trap::Left:
      --f;
      if (tracksGiven_ && isTrackField(f)) --f;
      if (f == 0) f = 2;
      break;
    case Trap::Right:
      ++f;
      if (tracksGiven_ && isTrackField(f)) ++f;
      break;
    case Trap::Return: return CellMove::stay();
  }
  if (f < 1) f = 1;
  const int leg = (f + kCellsPerLeg - 1) / kCellsPerLeg;
  if (leg > legs_) return CellMove::ask();
  return CellMove::to(f - 1);
}

void PlanTableEditor::typed() {
  std::string& text = st_.entryText;
  if (text.size() > kMaxEntryLength || entryNumber(text) > kMaxEntry) text.clear();
  st_.entryValue = entryNumber(text);
  if (current().kind == CellKind::Number) {
    typedNumber();
  } else {
    typedText();
  }
  sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
}

// A dropped entry leaves the cell showing what it showed; the next accepted
// key starts a new one.
void PlanTableEditor::typedNumber() {
  if (st_.entryText.empty()) {
    st_.typing = TypingState::Waiting;
    return;
  }
  drawEntry(Colours::Edit);
}

// Minutes and seconds: 0 to 59, two digits ("7" shows [07]); a third digit
// keeps the last two while the three make at most 59 ([05] then 3 gives
// [53]), otherwise the entry is dropped ([12] then 3).
void PlanTableEditor::typedText() {
  std::string& text = st_.entryText;
  if (st_.entryValue < 0 || st_.entryValue > kMaxMinutesOrSeconds) text.clear();
  if (st_.entryValue < 10 && !text.empty()) text = std::string("0") + text.back();
  constexpr auto width = static_cast<std::size_t>(kTextWidth);
  if (text.size() > width) text.erase(0, text.size() - width);
  if (text.empty()) {
    st_.typing = TypingState::Waiting;
    return;
  }
  drawEntry(Colours::Edit);
}

void PlanTableEditor::entryStored() { drawEntry(Colours::Normal); }

// N: the cursor stays on its cell, waiting for a first key; the cell looks
// as it did before the question.
void PlanTableEditor::resumeAfterNo() {
  st_.typing = TypingState::Waiting;
  sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
}

// A cell that holds nothing (0, or no text) is blank in the normal colours
// and shows the cursor block when current. A number cell is blanked over its
// whole width, so that no digits of a dropped or zero entry stay behind.
void PlanTableEditor::drawCell(int index, Colours colours) {
  const EntryCell& c = cell(index);
  const bool nothing = holdsNothing(c);
  if (nothing && colours == Colours::Edit) {
    auto& screen = sys_.io.screen;
    screen.setColours(colour(sys_.settings.cursorBlockForeground), colour(sys_.settings.editBackground));
    screen.printAt(c.row, c.column, kCursorBlock);
    sys_.setNormalColours();
    return;
  }
  std::string text;
  if (nothing) {
    text.assign(c.kind == CellKind::Number ? c.pattern.size() : static_cast<std::size_t>(kTextWidth), ' ');
  } else if (c.kind == CellKind::Number) {
    text = formatPattern(c.readNumber(), c.pattern);
  } else {
    text = c.readText();
  }
  printField(sys_, c.row, c.column, text, colours);
}

void editStudentPlan(System& sys) {
  PlanTableEditor editor(sys);
  editor.run();
  computePenalties(sys);
}

}  // namespace korvale
