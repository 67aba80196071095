#include "shell/menus.h"

#include <gtest/gtest.h>

#include "app/menus.h"
#include "platform/fault.h"
#include "shell/screen_kit.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

constexpr const char* kSoftKeyLine =
    "1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ";
constexpr const char* kExitQuestion = "EXIT KORVALE AND RETURN TO DOS?  [Y/N]";

bool showsExitQuestion(Harness& h) { return h.row(11).find(kExitQuestion) != std::string::npos; }

TEST(StartUp, SoftKeyLineInLightGreyOnBlack) {
  Harness h;
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.row(25), kSoftKeyLine);
  EXPECT_EQ(h.screen().attrAt(25, 1), 0x07);  // number: light grey on black
  EXPECT_EQ(h.screen().attrAt(25, 2), 0x70);  // label: colours swapped
  EXPECT_EQ(h.screen().attrAt(25, 8), 0x07);
  EXPECT_EQ(h.screen().attrAt(25, 80), 0x07);
  // the background image is on the screen
  EXPECT_EQ(h.screen().bytes(0, 160 * 24), decodeScreenImage(h.dir.read("KVL_BKGR.BLD"), "bg"));
}

TEST(StartUp, MissingOrBadFilesEndWithAFault) {
  struct Case {
    const char* file;
    std::string bytes;  // empty: removed
    int code;
  } cases[] = {
      {"SETUP1.KVL", "", errc::kFileNotFound},
      {"SETUP2.KVL", "A\r\n72\r\n", errc::kInputPastEnd},
      {"KVL_BKGR.BLD", "", errc::kFileNotFound},
      {"KVL_BKGR.BLD", "no marker here", errc::kBadFileMode},
      {"KVL_NMNU.BLD", "", errc::kFileNotFound},
  };
  for (const auto& c : cases) {
    Harness h(false);
    if (c.bytes.empty()) {
      std::remove(h.dir.file(c.file).c_str());
    } else {
      h.dir.write(c.file, c.bytes);
    }
    try {
      startUp(h.sys);
      ADD_FAILURE() << c.file << " did not fail";
    } catch (const Fault& f) {
      EXPECT_EQ(f.code(), c.code) << c.file;
      EXPECT_NE(f.hint().find("korvale init"), std::string::npos) << c.file;
    }
  }
}

TEST(MainMenu, ChangeWithoutExerciseWarnsAndWaitsInTheMenu) {
  Harness h;
  h.keys("<F4>");
  h.runMenusUntilScriptEnds();
  const TextScreen& s = h.screen();
  EXPECT_EQ(h.rowPart(11, 19, 60), "NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST");
  EXPECT_EQ(s.charAt(10, 17), 0xC9);  // ╔ at the left of the 44-wide window
  EXPECT_EQ(s.charAt(10, 62), 0xBB);
  EXPECT_EQ(s.charAt(12, 17), 0xC8);
  EXPECT_EQ(s.attrAt(11, 19), makeAttribute(colour(h.sys.settings.messageForeground),
                                            colour(h.sys.settings.warningBackground)));
  EXPECT_EQ(h.row(25), kSoftKeyLine);  // back at the head of the main menu
  EXPECT_TRUE(h.dir.exists("G.BLD"));  // the window stays on the screen
}

TEST(MainMenu, CommandsByLabelOrWholeBufferDigit) {
  struct Case {
    const char* keys;
    bool asksToExit;
  } cases[] = {
      {"<F10>", true},
      {"DOS   ", true},
      {"0", true},
      {" <F10>", true},             // a stray leading blank is dropped
      {"dos   ", false},            // labels compare exactly
      {"x0", false},                // a digit counts only as the whole buffer
      {"x0abcde0", true},           // the overflow empties the buffer, then 0 counts
      {"<Up><Up><Up><Up>0", true},  // four arrows overflow (eight characters)
      {"<Up><Up><Up>0", false},     // three arrows and 0: seven characters, then emptied
      {"90", true},                 // CLEAR, then the loop goes on at once
      {"<F9><F10>", true},
  };
  for (const auto& c : cases) {
    Harness h;
    h.keys(c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(showsExitQuestion(h), c.asksToExit) << c.keys;
  }
}

TEST(MainMenu, CommandMatchRules) {
  EXPECT_TRUE(commandMatches("NEW   ", "NEW   ", '1'));
  EXPECT_TRUE(commandMatches("NEW   x", "NEW   ", '1'));
  EXPECT_TRUE(commandMatches("1", "NEW   ", '1'));
  EXPECT_FALSE(commandMatches("x1", "NEW   ", '1'));
  EXPECT_FALSE(commandMatches("NEW  ", "NEW   ", '1'));
  EXPECT_FALSE(commandMatches("new   ", "NEW   ", '1'));
}

TEST(MainMenu, ClearRedrawsTheBackgroundAndKeepsTheExercise) {
  Harness g;  // the missing-exercise warning stays on the screen until CLEAR
  g.sys.ex.tas = 90;
  g.sys.ex.legTrack[3] = 45;
  g.keys("<F4>9");
  g.runMenusUntilScriptEnds();
  EXPECT_EQ(g.screen().bytes(0, 160 * 24), decodeScreenImage(g.dir.read("KVL_BKGR.BLD"), "bg"));
  EXPECT_EQ(g.row(25), kSoftKeyLine);  // not drawn again, still there
  EXPECT_EQ(g.sys.ex.tas, 90);
  EXPECT_EQ(g.sys.ex.legTrack[3], 45);
}

TEST(ExitQuestion, OtherKeysWaitNoReturnsToTheMenuYesLeavesCleanly) {
  Harness waiting;
  waiting.keys("<F10>xq<Up>");
  waiting.runMenusUntilScriptEnds();
  EXPECT_TRUE(showsExitQuestion(waiting));
  EXPECT_EQ(waiting.row(25).find_first_not_of(' '), std::string::npos);  // a function runs: soft keys hidden

  Harness no;
  no.keys("<F10>xqN");
  no.runMenusUntilScriptEnds();
  EXPECT_FALSE(showsExitQuestion(no));
  EXPECT_FALSE(no.dir.exists("G.BLD"));
  EXPECT_EQ(no.row(25), kSoftKeyLine);

  Harness yes;
  yes.keys("<F10>y");
  EXPECT_TRUE(yes.runMenusUntilScriptEnds());
  EXPECT_FALSE(yes.dir.exists("G.BLD"));
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(yes.row(r).find_first_not_of(' '), std::string::npos) << r;
}

}  // namespace
}  // namespace korvale
