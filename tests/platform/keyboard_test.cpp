#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "frontends/headless/headless.h"

namespace korvale {
namespace {

// The members are built in this order: the source needs the clock, and the keyboard needs the
// source.
struct Keys {
  VirtualClock clock;
  ScriptKeySource source{clock};
  Keyboard keyboard{source};
  std::string drain(int polls) {
    std::string out;
    for (int i = 0; i < polls; ++i) {
      KeyInput in = keyboard.poll();
      if (in.trap) out += "[trap]";
      out += in.chars;
    }
    return out;
  }
};

TEST(Keyboard, FunctionKeysTypeTheirLabels) {
  Keys k;
  k.keyboard.setSoftKey(1, "NEW   ");
  k.source.add("<F1>x");
  EXPECT_EQ(k.drain(7), "NEW   x");
}

TEST(Keyboard, ArrowsGiveZeroAndScanCodeUnlessTrapped) {
  Keys k;
  k.source.add("<Up><Down>");
  // The length is given because the text starts with a zero byte; each arrow's two bytes come from
  // a single poll.
  EXPECT_EQ(k.drain(2), std::string("\0H\0P", 4));
  k.source.add("<Up><Enter><Enter>");
  k.keyboard.armTraps({Trap::Up, Trap::Return});
  KeyInput in = k.keyboard.poll();
  ASSERT_TRUE(in.trap);
  EXPECT_EQ(*in.trap, Trap::Up);
  EXPECT_EQ(*k.keyboard.poll().trap, Trap::Return);
  k.keyboard.disarmTraps();
  EXPECT_EQ(k.keyboard.poll().chars, "\r");
}

TEST(Keyboard, TrapsOnlyLeaveOtherKeysBuffered) {
  Keys k;
  k.keyboard.armTraps({Trap::Down});
  k.source.add("ab<Down>");
  // Each call looks at one further key: a, then b, then the armed arrow.
  EXPECT_FALSE(k.keyboard.pollTrapsOnly());
  EXPECT_FALSE(k.keyboard.pollTrapsOnly());
  EXPECT_EQ(k.keyboard.pollTrapsOnly(), Trap::Down);
  k.keyboard.disarmTraps();
  EXPECT_EQ(k.drain(2), "ab");  // the next reader gets them
}

TEST(Keyboard, ScriptNamesAndItsEnd) {
  EXPECT_THROW(parseKeyScript("<Nope>"), std::invalid_argument);
  EXPECT_EQ(parseKeyScript("<lt><BS><Esc>").size(), 3u);
  Keys k;
  k.source.add("<idle>");
  EXPECT_TRUE(k.keyboard.poll().empty());
  EXPECT_THROW(k.keyboard.poll(), ScriptEnded);
}

}  // namespace
}  // namespace korvale
