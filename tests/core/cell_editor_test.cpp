#include "core/cell_editor.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

KeyInput typed(const char* chars) { return KeyInput{chars, std::nullopt}; }
KeyInput arrow(Trap trap) { return KeyInput{"", trap}; }

// The smallest screen with a first-key wait: a number cell and a two-character
// text cell on one row. Right walks to the text cell and from there asks; an
// entry that empties falls back to waiting for a first key.
class TwoCells : public CellEditor {
 public:
  explicit TwoCells(System& sys) : CellEditor(sys) {
    setCells({numberCell(5, 10, "###.#", [this] { return number; }, [this](float v) { number = v; }),
              textCell(5, 20, 2, [this] { return text; }, [this](const std::string& t) { text = t; })});
    start(0, TypingState::Waiting);
  }
  float number = 0;
  std::string text;

 private:
  CellMove navigate(Trap key) const override {
    if (key == Trap::Right) return st_.cell == 0 ? CellMove::to(1) : CellMove::ask();
    if (key == Trap::Left) return CellMove::to(0);
    return CellMove::stay();
  }
  void typed() override {
    if (st_.entryText.size() > 2 && current().kind == CellKind::Text) st_.entryText.erase(0, 1);
    if (st_.entryText.empty()) {
      st_.typing = TypingState::Waiting;
      return;
    }
    drawEntry(Colours::Edit);
  }
};

// The two typing states across moves: a move made while typing continues a
// text cell's stored text, a move made while waiting lets the first key
// replace it; a number cell arrived at while typing falls back to waiting.
TEST(CellEditor, TypingStatesAcrossMoves) {
  struct Case {
    const char* name;
    std::string storedText;
    std::vector<KeyInput> keys;
    std::string entryText;
    TypingState typing;
    float number;
  } cases[] = {
      {"letters wait for a digit", "", {typed("x"), typed("5"), typed("x")}, "5x", TypingState::Typing, 0},
      {"a point starts an entry", "", {typed("."), typed("5")}, ".5", TypingState::Typing, 0},
      {"stored on leaving", "", {typed("5"), arrow(Trap::Right)}, "", TypingState::Waiting, 5},
      {"moved while typing continues", "05", {typed("7"), arrow(Trap::Right), typed("3")}, "53", TypingState::Typing,
       7},
      {"moved while waiting replaces", "05", {arrow(Trap::Right), typed("x"), typed("3")}, "3", TypingState::Typing, 0},
      {"back to a number cell waits", "05", {typed("7"), arrow(Trap::Right), arrow(Trap::Left), typed("x")}, "",
       TypingState::Waiting, 7},
      {"no key does nothing", "", {KeyInput{}, typed("4"), KeyInput{}}, "4", TypingState::Typing, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    TwoCells screen(h.sys);
    screen.text = c.storedText;
    for (const KeyInput& k : c.keys) screen.step(k);
    EXPECT_EQ(screen.state().entryText, c.entryText) << c.name;
    EXPECT_EQ(screen.state().typing, c.typing) << c.name;
    EXPECT_EQ(screen.number, c.number) << c.name;
    EXPECT_EQ(screen.phase(), CellEditor::Phase::Editing) << c.name;
  }
}

// The question is one more state of the steps: only Y or N answer it, in
// either case, and the answer stays in the command buffer.
TEST(CellEditor, TheQuestionIsAnsweredKeyByKey) {
  Harness h;
  TwoCells screen(h.sys);
  for (const KeyInput& k : {arrow(Trap::Right), typed("1"), typed("2"), arrow(Trap::Right)}) screen.step(k);
  EXPECT_EQ(screen.text, "12");  // stored before the question
  EXPECT_EQ(screen.phase(), CellEditor::Phase::Asking);
  EXPECT_NE(h.row(21).find("ALL DATA CORRECT ? [Y/N]"), std::string::npos);
  for (const KeyInput& ignored : {arrow(Trap::Left), typed("x"), typed("YN"), KeyInput{}}) {
    screen.step(ignored);
    EXPECT_EQ(screen.phase(), CellEditor::Phase::Asking);
  }
  screen.step(typed("n"));
  EXPECT_EQ(screen.phase(), CellEditor::Phase::Editing);
  EXPECT_EQ(h.sys.run.commandBuffer, "N");
  EXPECT_EQ(h.row(21).find("ALL DATA CORRECT ? [Y/N]"), std::string::npos);  // the window is gone
  EXPECT_EQ(screen.state().cell, 1);
  screen.step(arrow(Trap::Right));
  screen.step(typed("y"));
  EXPECT_TRUE(screen.confirmed());
  EXPECT_EQ(h.sys.run.commandBuffer, "Y");
  screen.step(typed("7"));  // nothing is taken once confirmed
  EXPECT_TRUE(screen.state().entryText.empty());
}

}  // namespace
}  // namespace korvale
