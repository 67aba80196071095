// The drive questions of the save and of the selection: the drive offered
// stays on the screen; Backspace, the left arrow and Esc take away only what
// was typed and show the drive again where it was typed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/menus.h"
#include "storage/storage.h"
#include "formats/exercise_file.h"
#include "storage/storage.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::kExampleFile;

// The script's end, or the jump to a menu that follows a loaded file.
template <typename F>
void runUntilScriptEnds(F&& f) {
  try {
    test::untilScriptEnds(f);
  } catch (const GoToMenu&) {
  }
}

struct Question {
  const char* name;
  // Puts the question on the screen with dataDrive offered, then types `keys`.
  void (*ask)(Harness& h, const std::string& keys);
};

void askSave(Harness& h, const std::string& keys) {
  readNavexFile(kExampleFile, "example", h.sys.ex);
  h.keys("Y" + keys);
  runUntilScriptEnds([&] { askSaveExercise(h.sys); });
}

void askSelect(Harness& h, const std::string& keys) {
  h.sys.run.currentFunction = MenuFunction::Select;
  h.keys(keys);
  runUntilScriptEnds([&] { selectAndFollowUp(h.sys); });
}

TEST(DriveQuestionScenario, ErasingTypedKeysShowsTheOfferedDriveAgain) {
  struct Case {
    const char* keys;
    std::string row12;  // columns 52 to 80
    int cursorRow, cursorColumn;
  } cases[] = {
      {"", "A:\\DATA\\", 12, 52},
      {"<BS><BS><Left><Esc>", "A:\\DATA\\", 12, 52},  // nothing typed: nothing to erase
      {"x<BS>", "A:\\DATA\\", 12, 52},
      {"xyz<BS><Left>", "x:\\DATA\\", 12, 53},
      {"b:\\X<Esc>", "A:\\DATA\\", 12, 52},
      {"ABCDEFGHIJKL<BS><BS><BS>", "ABCDEFGHI", 12, 61},
      {"ABCDEFGHIJKL<Esc>", "A:\\DATA\\", 12, 52},
      {"ABC<Esc>b", "b:\\DATA\\", 12, 53},
  };
  for (const Question q : {Question{"save", askSave}, Question{"selection", askSelect}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(q.name) + " " + c.keys);
      Harness h;
      h.sys.run.dataDrive = "A:\\DATA\\";
      q.ask(h, c.keys);
      std::string expected = c.row12;
      expected.resize(29, ' ');
      EXPECT_EQ(h.rowPart(12, 52, 80), expected);
      EXPECT_EQ(h.screen().row(), c.cursorRow);
      EXPECT_EQ(h.screen().column(), c.cursorColumn);
    }
  }
}

// A long answer wraps onto the next row; erasing it goes back over the row end.
TEST(DriveQuestionScenario, ErasingBackOverTheRowEnd) {
  Harness h;
  h.sys.run.dataDrive = "A:";
  askSave(h, std::string(35, 'x') + std::string(8, '\b'));
  EXPECT_EQ(h.rowPart(12, 52, 80), std::string(27, 'x') + "  ");
  EXPECT_EQ(h.rowPart(13, 1, 80), std::string(80, ' '));
  EXPECT_EQ(h.screen().row(), 12);
  EXPECT_EQ(h.screen().column(), 79);
}

// Typed keys taken back leave the offered drive as the answer.
TEST(DriveQuestionScenario, AnAnswerTakenBackKeepsTheOfferedDrive) {
  for (const char* keys : {"xyz<Esc><Enter>", "b<BS><Enter>", "q<Left><Enter>"}) {
    SCOPED_TRACE(keys);
    Harness h;
    std::filesystem::create_directories(h.dir.file("A/DATA"));
    h.sys.run.dataDrive = "A:\\DATA\\";
    askSave(h, keys);
    EXPECT_EQ(h.dir.read("A/DATA/NAVEX07.DTA"), kExampleFile);
    EXPECT_EQ(h.sys.run.dataDrive, "A:\\DATA\\");

    h.dir.write("A/DATA/NAVEX08.DTA", "\"08\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n");
    askSelect(h, std::string(keys));
    EXPECT_EQ(h.rowPart(5, 1, 34), "THESE NAVEX ARE STORED ON A:\\DATA\\");
  }
}


// Drives stay open from their first use; an answer that turns to another
// drive has that drive opened anew (a folder put in its place since is the
// one then used), an answer naming the same drive keeps it.
TEST(DriveQuestion, TurningToAnotherDriveOpensItAnew) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses to rename a drive's folder while the program holds it open";
#endif
  Harness h;
  namespace fs = std::filesystem;
  struct Case {
    const char* before;
    const char* typed;
    bool reopened;  // the folder renamed away is no longer the drive's
  } cases[] = {
      {"A:", "", false},       {"A:", "a", false},       {"a:", "A:\\DATA\\", false},
      {"B:", "A:", true},      {"B:", "a", true},        {"Ab", "A:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.typed);
    fs::remove_all(h.dir.file("A"));
    fs::remove_all(h.dir.file("A.old"));
    fs::create_directories(h.dir.file("A/DATA"));
    h.sys.io.files.driveChanged('A');
    h.sys.io.files.write("A:FIRST.DTA", "1");
    fs::rename(h.dir.file("A"), h.dir.file("A.old"));
    fs::create_directories(h.dir.file("A/DATA"));
    h.sys.run.dataDrive = c.before;
    applyDriveAnswer(h.sys, c.typed);
    h.sys.io.files.write("A:SECOND.DTA", "2");
    EXPECT_EQ(h.dir.exists("A/SECOND.DTA"), c.reopened);
    EXPECT_EQ(h.dir.exists("A.old/SECOND.DTA"), !c.reopened);
  }
}

}  // namespace
}  // namespace korvale
