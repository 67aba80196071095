#include "grading/student_plan_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_test_support.h"
#include "grading/plan_table.h"
#include "navcalc/flight_plan.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// The worked example (three legs: TH 348, 090, 211; leg times 08:16, 10:00,
// 07:05) under the given ident.
void loadWorkedExample(Exercise& ex, const std::string& ident) { ex = test::computedWorkedExample(ident); }

// Where field f stands and how wide its cell is.
int rowOf(int field) { return 6 + 2 * ((field + 4) / 5); }
int columnOf(int field) {
  static const int columns[] = {23, 32, 40, 48, 53};
  return columns[(field - 1) % 5];
}
int widthOf(int field) { return (field - 1) % 5 < 3 ? 5 : 2; }
bool isTextField(int field) { return (field - 1) % 5 >= 3; }

std::string cellText(Harness& h, int field) {
  return h.rowPart(rowOf(field), columnOf(field), columnOf(field) + widthOf(field) - 1);
}

// The table on the screen and the editor at its first cell.
struct Marking {
  explicit Marking(const std::string& ident, const std::function<void(StudentTables&)>& stored = {}) {
    loadWorkedExample(h.sys.ex, ident);
    if (stored) stored(h.sys.ex.student());
    h.sys.run.currentFunction = MenuFunction::FpPen;
    drawPlanTable(h.sys);
    editor = std::make_unique<PlanTableEditor>(h.sys);
    editor->begin();
  }
  void keys(const std::string& script) { test::stepKeys(*editor, h.sys, script); }

  Harness h;
  std::unique_ptr<PlanTableEditor> editor;
};

float storedNumber(const StudentTables& t, int field) {
  const auto leg = static_cast<std::size_t>((field + 4) / 5);
  switch ((field - 1) % 5) {
    case 0: return t.studentTrack[leg];
    case 1: return t.studentHeading[leg];
    default: return t.studentGroundSpeed[leg];
  }
}
std::string storedText(const StudentTables& t, int field) {
  const auto leg = static_cast<std::size_t>((field + 4) / 5);
  return (field - 1) % 5 == 3 ? t.studentLegMinutes[leg] : t.studentLegSeconds[leg];
}

// The typing rules, as the keys an instructor presses and what they leave:
// the texts of the cells on the screen and what the tables hold. The cursor
// starts in TT of leg 1 (field 1); fields 4 and 5 are the leg time.
TEST(PlanTableEditor, TypingRulesAsKeysAndCellTexts) {
  const std::string toMinutes = "<Right><Right><Right>";
  struct Stored {
    int field;
    std::string value;  // a number as plain text, or the stored text
  };
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::pair<int, std::string>> cells;  // field, its text on the screen
    std::vector<Stored> stored;
    TypingState typing;
    std::function<void(StudentTables&)> before = {};
  };
  const Case cases[] = {
      // number cells
      {"the entry through the pattern", "12.5", {{1, " 12.5"}}, {{1, "0"}}, TypingState::Typing},
      {"stored when an arrow leaves", "12.5<Right>", {{1, " 12.5"}, {2, "█    "}}, {{1, "12.5"}},
       TypingState::Waiting},
      {"360 is kept", "360<Right>", {{1, "360.0"}}, {{1, "360"}}, TypingState::Waiting},
      {"361 drops the entry, the cell keeps what it showed", "361", {{1, " 36.0"}}, {{1, "0"}},
       TypingState::Waiting},
      {"a dropped entry is not stored and leaves no digits", "361<Right>", {{1, "     "}}, {{1, "0"}},
       TypingState::Waiting},
      {"after a drop the next digit starts anew", "3615<Right>", {{1, "  5.0"}}, {{1, "5"}}, TypingState::Waiting},
      {"five characters are kept", "12.34<Right>", {{1, " 12.3"}}, {{1, "12.34"}}, TypingState::Waiting},
      {"a sixth character drops the entry", "12.345<Right>", {{1, "     "}}, {{1, "0"}}, TypingState::Waiting},
      {"keys other than digits and the point wait", "ab-5", {{1, "  5.0"}}, {}, TypingState::Typing},
      {"a point starts an entry", ".5<Right>", {{1, "  0.5"}}, {{1, "0.5"}}, TypingState::Waiting},
      {"after the first key every key is taken", "5x<Right>", {{1, "  5.0"}}, {{1, "5"}}, TypingState::Waiting},
      {"five letters after a digit drop it", "5xxxxx<Right>", {{1, "     "}}, {{1, "0"}}, TypingState::Waiting},
      {"0 counts as nothing: the block on return", "0<Right><Left>", {{1, "█    "}, {2, "     "}}, {{1, "0"}},
       TypingState::Waiting},
      {"a stored value stays when the cell is left untyped", "<Right><Right>", {{2, " 87.0"}}, {{2, "87"}},
       TypingState::Waiting, [](StudentTables& t) { t.studentHeading[1] = 87; }},
      {"a stored value shows on arrival", "<Right>", {{2, " 87.0"}}, {}, TypingState::Waiting,
       [](StudentTables& t) { t.studentHeading[1] = 87; }},
      {"the first cell shows only the block", "", {{1, "█    "}}, {{1, "45"}}, TypingState::Waiting,
       [](StudentTables& t) { t.studentTrack[1] = 45; }},
      {"a new entry replaces the stored value", "<Right>9<Right>", {{2, "  9.0"}}, {{2, "9"}}, TypingState::Waiting,
       [](StudentTables& t) { t.studentHeading[1] = 87; }},
      // text cells
      {"7 shows [07]", toMinutes + "7", {{4, "07"}}, {{4, ""}}, TypingState::Typing},
      {"stored as shown", toMinutes + "7<Right>", {{4, "07"}, {5, "█ "}}, {{4, "07"}}, TypingState::Waiting},
      {"1 then 2 shows [12]", toMinutes + "12", {{4, "12"}}, {}, TypingState::Typing},
      {"[05] then 3 gives [53]", toMinutes + "53<Right>", {{4, "53"}}, {{4, "53"}}, TypingState::Waiting},
      {"[12] then 3 drops the entry, [12] stays shown", toMinutes + "123", {{4, "12"}}, {}, TypingState::Waiting},
      {"a dropped entry is not stored", toMinutes + "123<Right>", {{4, "  "}}, {{4, ""}}, TypingState::Waiting},
      {"after the drop the next digit starts anew", toMinutes + "1234<Right>", {{4, "04"}}, {{4, "04"}},
       TypingState::Waiting},
      {"7 then 5 drops (075 is above 59)", toMinutes + "75<Right>", {{4, "  "}}, {{4, ""}}, TypingState::Waiting},
      {"60 drops", toMinutes + "60", {{4, "06"}}, {}, TypingState::Waiting},
      {"59 is kept", toMinutes + "59<Right>", {{4, "59"}}, {{4, "59"}}, TypingState::Waiting},
      {"00 is an entry", toMinutes + "00<Right>", {{4, "00"}}, {{4, "00"}}, TypingState::Waiting},
      {"a point shows as 0.", toMinutes + ".<Right>", {{4, "0."}}, {{4, "0."}}, TypingState::Waiting},
      // the states across a move
      {"moved while typing continues a stored text", "<Right><Right>1<Right>3", {{3, "  1.0"}, {4, "53"}},
       {{3, "1"}, {4, "05"}}, TypingState::Typing, [](StudentTables& t) { t.studentLegMinutes[1] = "05"; }},
      {"moved while waiting replaces it", toMinutes + "3", {{4, "03"}}, {}, TypingState::Typing,
       [](StudentTables& t) { t.studentLegMinutes[1] = "05"; }},
      {"moved while typing onto a number cell waits", "5<Right>x", {{2, "█    "}}, {{1, "5"}}, TypingState::Waiting},
      {"moved while typing onto an empty text cell waits", "<Right><Right>1<Right>x", {{4, "█ "}}, {},
       TypingState::Waiting},
      {"a stored text continued past 59 is dropped and stays", toMinutes + "<Right>4<Left>3<Right>",
       {{4, "12"}, {5, "04"}}, {{4, "12"}, {5, "04"}}, TypingState::Waiting,
       [](StudentTables& t) { t.studentLegMinutes[1] = "12"; }},
      {"up in leg 1 stores and stays", "7<Up>", {{1, "  7.0"}}, {{1, "7"}}, TypingState::Waiting},
      {"the last cell's entry is stored before the question",
       "<Down><Down>" + toMinutes + "<Right>30<Down>", {{15, "30"}}, {{15, "30"}}, TypingState::Typing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Marking m("07", c.before);
    m.keys(c.keys);
    for (const auto& [field, text] : c.cells) EXPECT_EQ(cellText(m.h, field), text) << "field " << field;
    const StudentTables& t = m.h.sys.ex.student();
    for (const Stored& s : c.stored) {
      if (isTextField(s.field)) {
        EXPECT_EQ(storedText(t, s.field), s.value) << "field " << s.field;
      } else {
        EXPECT_EQ(storedNumber(t, s.field), std::stof(s.value)) << "field " << s.field;
      }
    }
    EXPECT_EQ(m.editor->state().typing, c.typing);
  }
}

// The cell cursor: the block in its own colour on the edit background, a
// held value in the edit colours, and the normal colours once left.
TEST(PlanTableEditor, CellColours) {
  Marking m("07", [](StudentTables& t) { t.studentHeading[1] = 87; });
  const Settings& s = m.h.sys.settings;
  const auto block = makeAttribute(colour(s.cursorBlockForeground), colour(s.editBackground));
  const auto edit = test::editAttr(m.h.sys);
  const auto normal = test::normalAttr(m.h.sys);
  auto& screen = m.h.screen();
  EXPECT_EQ(screen.charAt(8, 23), 0xDB);
  EXPECT_EQ(screen.attrAt(8, 23), block);
  m.keys("5");
  EXPECT_EQ(screen.attrAt(8, 27), edit);
  m.keys("<Right>");  // TT stored, TH arrives with its stored value
  for (int c = 23; c <= 27; ++c) EXPECT_EQ(screen.attrAt(8, c), normal) << c;
  for (int c = 32; c <= 36; ++c) EXPECT_EQ(screen.attrAt(8, c), edit) << c;
  m.keys("<Right>");  // GS holds nothing: the block
  EXPECT_EQ(screen.attrAt(8, 40), block);
  for (int c = 32; c <= 36; ++c) EXPECT_EQ(screen.attrAt(8, c), normal) << c;
  EXPECT_EQ(screen.row(), 8);
  EXPECT_EQ(screen.column(), 40);  // the text cursor on the new cell
}

// Where the arrow keys lead: the field number reached, or the question.
TEST(PlanTableEditor, FieldChangesOfTheArrowKeys) {
  constexpr int kAsks = 0;
  auto repeat = [](const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
  };
  const struct {
    const char* ident;
    std::string keys;
    int field;  // kAsks: the question is shown
  } cases[] = {
      {"07", "", 1},
      {"07", "<Left>", 2},  // left from TT of leg 1
      {"07", "<Right><Left><Left>", 2},
      {"07", "<Up>", 1},
      {"07", "<Down>", 6},
      {"07", "<Down><Down>", 11},
      {"07", "<Down><Up>", 1},
      {"07", "<Down><Left>", 5},  // TT of leg 2 to the seconds of leg 1
      {"07", repeat("<Right>", 5), 6},
      {"07", repeat("<Right>", 14), 15},
      {"07", repeat("<Right>", 15), kAsks},
      {"07", "<Down><Down><Down>", kAsks},
      {"07", "<Down><Down><Right><Right><Down>", kAsks},
      {"##", "", 2},
      {"##", "<Left>", 2},         // left from TH of leg 1 stays
      {"##", "<Down><Left>", 5},   // TH of leg 2 to the seconds of leg 1
      {"##", repeat("<Right>", 4), 7},  // the seconds of leg 1 to TH of leg 2
      {"##", "<Down><Up>", 2},
      {"##", repeat("<Right>", 11), 15},
      {"##", repeat("<Right>", 12), kAsks},
      {"##", "<Down><Down><Down>", kAsks},
      {"#A", "<Down><Left><Left><Left><Left><Left>", 2},
      {"A#", "<Left>", 2},  // only a leading "#" gives the tracks
      {"A#", "<Right><Left><Left>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ident) + " " + c.keys);
    Marking m(c.ident);
    m.keys(c.keys);
    if (c.field == kAsks) {
      EXPECT_EQ(m.editor->phase(), CellEditor::Phase::Asking);
      EXPECT_EQ(test::columnOf(m.h, 21, "ALL DATA CORRECT ? [Y/N]"), 28);
    } else {
      EXPECT_EQ(m.editor->phase(), CellEditor::Phase::Editing);
      EXPECT_EQ(m.editor->fieldNumber(), c.field);
      EXPECT_EQ(m.h.screen().charAt(rowOf(c.field), columnOf(c.field)), 0xDB);  // the block is on that cell
    }
  }
}

// A "#" exercise shows the true tracks, and no walk of the cursor touches them.
TEST(PlanTableEditor, TheGivenTracksAreNeverEntered) {
  Marking m("##");
  m.keys("1<Left>2<Right>3<Right>4<Right>5<Right>6<Down>7<Up><Left>8<Left><Left><Left><Left>9");
  EXPECT_EQ(m.h.rowPart(8, 23, 27), "360  ");
  EXPECT_EQ(m.h.rowPart(10, 23, 27), "090  ");
  EXPECT_EQ(m.h.rowPart(12, 23, 27), "200  ");
  for (float track : m.h.sys.ex.studentTrack) EXPECT_EQ(track, 0);
}

// N goes back to the cell the cursor was on, waiting for a first key;
// Y ends the editing.
TEST(PlanTableEditor, NoGoesBackToTheCellAndYesEnds) {
  Marking m("07");
  m.keys("<Down><Down><Right>44<Down>");
  ASSERT_EQ(m.editor->phase(), CellEditor::Phase::Asking);
  EXPECT_EQ(m.h.sys.ex.studentHeading[3], 44);
  for (const std::string ignored : {"<Left>", "<Up>", "x", "7", "<Enter>"}) m.keys(ignored);
  ASSERT_EQ(m.editor->phase(), CellEditor::Phase::Asking);
  m.keys("n");
  EXPECT_EQ(m.editor->phase(), CellEditor::Phase::Editing);
  EXPECT_EQ(m.editor->fieldNumber(), 12);
  EXPECT_EQ(m.editor->state().typing, TypingState::Waiting);
  EXPECT_EQ(test::columnOf(m.h, 21, "ALL DATA CORRECT ? [Y/N]"), -1);
  EXPECT_EQ(cellText(m.h, 12), " 44.0");  // as before the question
  m.keys("x5<Right>");  // a letter first waits, then a new entry
  EXPECT_EQ(m.h.sys.ex.studentGroundSpeed[3], 0);
  EXPECT_EQ(m.h.sys.ex.studentHeading[3], 5);
  m.keys("<Down>y");
  EXPECT_TRUE(m.editor->confirmed());
}

}  // namespace
}  // namespace korvale
