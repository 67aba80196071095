#include "core/menus.h"

#include <gtest/gtest.h>

#include <array>

#include "app/menus.h"
#include "platform/fault.h"
#include "core/screen_kit.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

constexpr const char* kSoftKeyLine =
    "1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ";
constexpr const char* kIpexSoftKeyLine =
    "1NEW    2       3SELECT 4CHANGE 5PRINT  6       7       8NAVEX  9CLEAR  0DOS    ";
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

// ---- Menus as tables ----

// The soft-key line a table should give: per key its number and the label of
// its command, six blanks for a key without one.
std::string expectedSoftKeyLine(const std::array<const char*, 10>& labels) {
  std::string line;
  for (int k = 1; k <= 10; ++k) line += std::to_string(k % 10) + labels[static_cast<std::size_t>(k - 1)] + " ";
  return line;
}

int helloRuns = 0;
int clearRuns = 0;
void runHello(System&) { ++helloRuns; }
void runTestClear(System&) { ++clearRuns; }

constexpr std::array<MenuCommand, 2> kTestCommands{{
    {7, "ABCDEF", '5', runTestClear, AfterCommand::NextTest},
    {2, "HELLO ", 'h', runHello, AfterCommand::Head},
}};
const MenuTable kTestMenu{Menu::Main, MenuFunction::Print, kTestCommands};

TEST(MenuTable, TheSoftKeyLineIsBuiltFromTheTable) {
  const char* const b = "      ";
  const struct Case {
    const MenuTable& table;
    std::array<const char*, 10> labels;
    const char* literal;
  } cases[] = {
      {mainMenu(),
       {"NEW   ", "AUTO  ", "SELECT", "CHANGE", "PRINT ", "FORM  ", "FP.PEN", "IPEX  ", "CLEAR ", "DOS   "},
       kSoftKeyLine},
      {ipexMenu(), {"NEW   ", b, "SELECT", "CHANGE", "PRINT ", b, b, "NAVEX ", "CLEAR ", "DOS   "}, kIpexSoftKeyLine},
      {kTestMenu, {b, "HELLO ", b, b, b, b, "ABCDEF", b, b, b}, nullptr},
  };
  for (const Case& c : cases) {
    Harness h;
    for (int k = 1; k <= 10; ++k)
      EXPECT_EQ(softKeyLabel(c.table, k), c.labels[static_cast<std::size_t>(k - 1)]) << k;
    defineSoftKeys(h.sys, c.table);
    EXPECT_FALSE(h.screen().softKeysShown());
    test::untilScriptEnds([&] { runMenuLoop(h.sys, c.table); });  // the head, then waits for keys
    EXPECT_EQ(h.row(25), expectedSoftKeyLine(c.labels));
    if (c.literal) {
      EXPECT_EQ(h.row(25), c.literal);
    }
    EXPECT_EQ(h.screen().attrAt(25, 9), 0x07);
    EXPECT_EQ(h.screen().attrAt(25, 10), 0x70);
    for (int k = 1; k <= 10; ++k)
      EXPECT_EQ(h.sys.io.keyboard.softKeys()[static_cast<std::size_t>(k - 1)],
                c.labels[static_cast<std::size_t>(k - 1)]);
  }
}

TEST(MenuTable, KeysDigitsAndFallThroughFollowTheTable) {
  const struct Case {
    const char* keys;
    int hello, clear;
    bool returned;  // the loop ended at a command that goes to the head
  } cases[] = {
      {"<F2>", 1, 0, true},
      {"h", 1, 0, true},
      {"HELLO ", 1, 0, true},
      {"<F7>", 0, 1, false},   // goes on with the next tests and passes
      {"<F7>5<F2>", 1, 2, true},
      {"<F1><F3>", 0, 0, false},  // blank keys: twelve blanks, nothing runs
      {"<F1>h", 0, 0, false},     // "      h" becomes "     h": no digit alone
      {"<F1><F2>", 1, 0, true},   // the leading blanks are dropped
      {"NEW   ", 0, 0, false},    // another menu's label
  };
  for (const Case& c : cases) {
    Harness h;
    helloRuns = clearRuns = 0;
    h.keys(c.keys);
    bool returned = test::untilScriptEnds([&] { EXPECT_EQ(runMenuLoop(h.sys, kTestMenu), Menu::Main); });
    EXPECT_EQ(helloRuns, c.hello) << c.keys;
    EXPECT_EQ(clearRuns, c.clear) << c.keys;
    EXPECT_EQ(returned, c.returned) << c.keys;
    EXPECT_EQ(h.sys.run.currentFunction, MenuFunction::Print) << c.keys;  // set at the head
  }
}

// A printer fault while the exercise kind is IPEX jumps to the IPEX-mode
// menu; what follows is typed there.
TEST(MenuJump, EachMenuIsReachedAtItsHeadWithItsOwnLabels) {
  const struct Case {
    const char* keys;  // after the jump to the IPEX-mode menu
    const char* softKeyLine;
    ExerciseKind kind;
    MenuFunction function;
    const char* buffer;
  } cases[] = {
      {"", kIpexSoftKeyLine, ExerciseKind::Ipex, MenuFunction::Ipex, ""},
      {"<F2><F6><F7>", kIpexSoftKeyLine, ExerciseKind::Ipex, MenuFunction::Ipex, "      "},  // blank keys
      {"2", kIpexSoftKeyLine, ExerciseKind::Ipex, MenuFunction::Ipex, "2"},
      {"<F10>N", kIpexSoftKeyLine, ExerciseKind::Ipex, MenuFunction::Ipex, ""},  // exit question, back here
      {"<F9>", kIpexSoftKeyLine, ExerciseKind::Ipex, MenuFunction::Ipex, ""},
      {"<F8>", kSoftKeyLine, ExerciseKind::Navex, MenuFunction::None, ""},  // NAVEX: the main menu
      {"8", kSoftKeyLine, ExerciseKind::Navex, MenuFunction::None, ""},
      {"<F8><F10>n", kSoftKeyLine, ExerciseKind::Navex, MenuFunction::None, ""},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sys.ex.navexIdent = "07";
    h.sys.run.exerciseKind = ExerciseKind::Ipex;
    h.machine.printer.failAfterBytes = 0;
    h.keys(std::string("<F6>") + c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.row(25), c.softKeyLine) << c.keys;
    EXPECT_EQ(h.sys.run.exerciseKind, c.kind) << c.keys;
    EXPECT_EQ(h.sys.run.currentFunction, c.function) << c.keys;
    EXPECT_EQ(h.sys.run.commandBuffer, c.buffer) << c.keys;
    EXPECT_FALSE(showsExitQuestion(h)) << c.keys;
  }

  // The main menu's F2 is AUTO again once NAVEX has left the IPEX-mode menu.
  for (const char* keys : {"<F2>", "<F8><F2>"}) {
    Harness h;
    h.sys.ex.navexIdent = "07";
    h.sys.run.exerciseKind = ExerciseKind::Ipex;
    h.machine.printer.failAfterBytes = 0;
    h.keys(std::string("<F6>") + keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.row(13).find("SELECT TAS") != std::string::npos, std::string(keys) == "<F8><F2>") << keys;
  }
}

}  // namespace
}  // namespace korvale
