// Saving and selecting exercises, with real files in a temporary working
// directory whose folder A is drive A:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/menus.h"
#include "platform/fault.h"
#include "core/recovery.h"
#include "formats/exercise_file.h"
#include "storage/storage.h"
#include "support/exercises.h"
#include "support/failing_files.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::kExampleFile;
using test::kNewExample;


// A file of kind NAVEX for ident `id` with one leg.
std::string navexFile(const std::string& id, int track = 90) {
  // The header's third field is the leg count, so it must stay 1 to match the single leg line that
  // follows. The wind is 0,0 and the TAS 90, values with which the plan can be computed. `track`
  // lets a test tell which of several files was loaded.
  return "\"" + id + "\",1,1,0,0,90,\"10:00:00\",5,4\r\n" + std::to_string(track) + ",10\r\n";
}

// The reset comes first so that nothing of an earlier exercise survives the read. Reading does not
// compute the plan, which is enough for saving but not for a test that needs computed times.
void setExample(Exercise& ex) {
  ex = Exercise{};
  readNavexFile(kExampleFile, "example", ex);
}

// Writes of exercise files fail on request.
struct FaultyHarness : test::FailingFilesHarness {
  // The filter keeps injected failures for exercise files, so a write of some other file cannot
  // use up the count set in `failures`.
  FaultyHarness() { files->onlyEnding = ".DTA"; }
};

// Runs a procedure that waits for keys until the script is used up.
std::optional<Menu> menuAfter(const std::function<void()>& f) {
  // Menus are reached by throwing GoToMenu, so the jump arrives here as an exception. A normal
  // return and a used-up script both give nullopt; a test that expects a menu therefore fails in
  // either case.
  try {
    f();
  } catch (const GoToMenu& g) {
    return g.menu;
  } catch (const ScriptEnded&) {
  }
  return std::nullopt;
}

// The disk window of the save recovery: row 20, centre column 39.
void expectDiskNotReady(Harness& h) {
  EXPECT_EQ(h.rowPart(19, 28, 52), "╔═══════════════════════╗");
  EXPECT_EQ(h.rowPart(20, 33, 47), "DISK NOT READY.");
  EXPECT_EQ(h.rowPart(21, 30, 50), "CHECK SELECTED DRIVE!");
  EXPECT_EQ(h.rowPart(22, 28, 52), "╚═══════════════════════╝");
}

// Finds the list marker by its first and last characters: code 17 is the left-pointing triangle,
// and '<' stands three cells further on. Rows and columns count from 1, so {0, 0} means that no
// marker was found.
std::pair<int, int> markerAt(Harness& h) {
  std::pair<int, int> found{0, 0};
  int count = 0;
  // Row 6 is the first row of file cells. Column 77 is the last start for which c + 3 still lies
  // within the 80 columns.
  for (int r = 6; r <= 23; ++r)
    for (int c = 1; c <= 77; ++c)
      if (h.screen().charAt(r, c) == 17 && h.screen().charAt(r, c + 3) == '<') {
        found = {r, c};
        ++count;
      }
  // Catches a marker that was drawn at a new place without being wiped from the old one. Finding
  // none passes here and shows up in the caller's comparison.
  EXPECT_LE(count, 1);
  return found;
}

// ---- Round trip ----

TEST(StorageScenario, NewSaveThenSelectRoundTrip) {
  Harness h;
  h.keys(kNewExample + "Y<Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), kExampleFile);
  EXPECT_EQ(h.sys.run.dataDrive, "A:");
  Exercise typed = h.sys.ex;

  // Emptying the exercise proves that the values compared further down come from the disk and not
  // from the typing.
  h.sys.ex = Exercise{};
  h.keys("<F3><Enter>");
  h.runMenusUntilScriptEnds();  // waits in the file list
  EXPECT_EQ(h.rowPart(5, 1, 28), "THESE NAVEX ARE STORED ON A:");
  EXPECT_EQ(h.rowPart(6, 1, 18), "NAVEX07 .DTA◄══<  ");
  // The low four bits of an attribute are the foreground colour, so the marker must be bright
  // white whatever its background is.
  EXPECT_EQ(h.screen().attrAt(6, 13) & 0x0f, 15);
  EXPECT_TRUE(h.row(7).find(" Bytes free") != std::string::npos) << h.row(7);
  EXPECT_EQ(h.rowPart(25, 15, 66), "INDICATE DESIRED NAVEX WITH ARROW, THEN PRESS RETURN");

  // The script ran out inside the list and ended that run, so this one starts at the main menu and
  // repeats the path. The first Return accepts the drive, the second loads the marked file.
  h.keys("<F3><Enter><Enter>");
  h.runMenusUntilScriptEnds();
  const Exercise& ex = h.sys.ex;
  // Writing the loaded exercise out again compares the whole stored record at once. The checks
  // after it look at single fields, some of which are not taken from the file but worked out after
  // loading.
  EXPECT_EQ(writeNavexFile(ex), kExampleFile);
  EXPECT_EQ(ex.navexIdent, typed.navexIdent);
  EXPECT_EQ(ex.nmPerMapUnit, typed.nmPerMapUnit);
  for (std::size_t leg = 1; leg <= 3; ++leg) {
    EXPECT_EQ(ex.legTrack[leg], typed.legTrack[leg]);
    EXPECT_EQ(ex.legTrackText[leg], typed.legTrackText[leg]);
    EXPECT_EQ(ex.legMapDistance[leg], typed.legMapDistance[leg]);
    EXPECT_EQ(ex.legDistance[leg], typed.legDistance[leg]);  // computed again
  }
  EXPECT_EQ(ex.landingTime, typed.landingTime);
  EXPECT_EQ(h.sys.run.recovery, Recovery::None);
  // Return is trapped while the list waits. A trap left armed would take the key away from
  // whatever runs next.
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Return));
  EXPECT_TRUE(h.screen().softKeysShown());  // back at the head of the main menu
}

// ---- Save question ----

TEST(StorageScenario, SaveQuestionStandsOnTheBottomRow) {
  Harness h;
  setExample(h.sys.ex);
  test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  EXPECT_EQ(h.rowPart(25, 24, 55), " SAVE THIS NAVEX ON DISK? [Y/N] ");
  EXPECT_EQ(h.screen().attrAt(25, 30), 15);  // message colour on black
  h.keys("Y");
  test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  EXPECT_EQ(h.rowPart(12, 26, 53), " SAVE THIS NAVEX ON DRIVE A:");
  // The cursor rests on the drive letter in column 52, not behind the text, so a typed letter
  // replaces the offered one.
  EXPECT_EQ(h.screen().row(), 12);
  EXPECT_EQ(h.screen().column(), 52);
  EXPECT_EQ(h.sys.run.recovery, Recovery::None);  // disarmed when the save ends
}

// Keys other than Y and N are ignored without a beep. A refused drive beeps and is offered again:
// in "YN:<Enter><Enter>a<Enter>" N: is refused, the bare Return sends N: once more, and a is
// accepted, which makes two beeps. M is accepted and N is not. A missing colon is added and the
// typed case is kept in dataDrive, although the folder is the capital letter. An empty reply keeps
// the drive that was offered.
TEST(StorageScenario, SaveAnswersAndDrives) {
  struct Case {
    const char* keys;
    std::string driveBefore;
    const char* file;  // where the file lands (nullptr: nothing written)
    const char* driveAfter;
    int beeps;
  } cases[] = {
      {"N", "", nullptr, "", 0},
      {"n", "b:", nullptr, "b:", 0},
      {"x1Y<Enter>", "", "A/NAVEX07.DTA", "A:", 0},
      {"y<Enter>", "B:", "B/NAVEX07.DTA", "B:", 0},
      {"Yb<Enter>", "", "B/NAVEX07.DTA", "b:", 0},
      {"YN:<Enter>1<Enter>A:<Enter>", "", "A/NAVEX07.DTA", "A:", 2},
      {"YN:<Enter><Enter>a<Enter>", "", "A/NAVEX07.DTA", "a:", 2},
      {"Ym<Enter>", "", "M/NAVEX07.DTA", "m:", 0},
      {"YXX<BS><Left>b<Enter>", "", "B/NAVEX07.DTA", "b:", 0},
      {"YZZ<Esc>b<Enter>", "", "B/NAVEX07.DTA", "b:", 0},
      {"YA:\\DATA\\<Enter>", "", "A/DATA/NAVEX07.DTA", "A:\\DATA\\", 0},
      // the answer is a text reply: leading blanks go, a comma ends it, quotes enclose it
      {"Y  b<Enter>", "", "B/NAVEX07.DTA", "b:", 0},
      {"Yb:,x<Enter>", "", "B/NAVEX07.DTA", "b:", 0},
      {"Y\"m:\"<Enter>", "", "M/NAVEX07.DTA", "m:", 0},
      {"Y   <Enter>", "B:", "B/NAVEX07.DTA", "B:", 0},
      {"Y,<Enter>", "B:", "B/NAVEX07.DTA", "B:", 0},
  };
  for (const Case& c : cases) {
    Harness h;
    // Saving does not create folders, so the drives and the subfolder named in the table must
    // exist beforehand.
    for (const char* d : {"B", "M", "A/DATA"}) fs::create_directories(h.dir.file(d));
    setExample(h.sys.ex);
    h.sys.run.dataDrive = c.driveBefore;
    h.keys(c.keys);
    askSaveExercise(h.sys);
    // Keys left over would mean that the save ended earlier than the case intends, for example by
    // accepting a drive that should have been refused.
    EXPECT_TRUE(h.machine.keys.exhausted()) << c.keys;
    if (c.file) {
      EXPECT_EQ(h.dir.read(c.file), kExampleFile) << c.keys;
    }
    int dtaFiles = 0;
    // The whole tree is counted, so a file that landed in a second or wrong folder is noticed even
    // when the expected one is right.
    for (auto& e : fs::recursive_directory_iterator(h.dir.path()))
      if (e.path().extension() == ".DTA") ++dtaFiles;
    EXPECT_EQ(dtaFiles, c.file ? 1 : 0) << c.keys;
    EXPECT_EQ(h.sys.run.dataDrive, c.driveAfter) << c.keys;
    EXPECT_EQ(h.machine.speaker.beeps, c.beeps) << c.keys;
    EXPECT_EQ(h.sys.run.recovery, Recovery::None) << c.keys;
  }
}

TEST(StorageScenario, ARejectedDriveIsShownWhenAskedAgain) {
  Harness h;
  setExample(h.sys.ex);
  h.keys("YN:<Enter>");
  test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  EXPECT_EQ(h.rowPart(12, 26, 53), " SAVE THIS NAVEX ON DRIVE N:");
  EXPECT_EQ(h.machine.speaker.beeps, 1);
}

TEST(StorageScenario, SavingAgainReplacesTheFile) {
  Harness h;
  setExample(h.sys.ex);
  h.keys("Y<Enter>");
  askSaveExercise(h.sys);
  h.sys.ex.tas = 95;
  h.keys("Y<Enter>");
  askSaveExercise(h.sys);
  // These 26 characters end just after the sixth field, the TAS, which is enough to show that 95
  // replaced the old value.
  EXPECT_EQ(h.dir.read("A/NAVEX07.DTA").substr(0, 26), "\"07\",50000,3,270,15,95,\"10");
}

TEST(StorageScenario, IdentsThatAreNoFileNameStillSaveInsideTheDrive) {
  for (const char* ident : {"/", "..", "\\x", "a/"}) {
    Harness h;
    setExample(h.sys.ex);
    h.sys.ex.navexIdent = ident;
    h.keys("Y<Enter>");
    askSaveExercise(h.sys);  // returns: no endless disk question
    // The expected name comes from the same function that the program uses, so the test does not
    // fix how such idents are spelled on disk, just that the file lies directly in folder A.
    std::string name = "A/" + exerciseFileName("NAVEX", ident);
    EXPECT_TRUE(h.dir.exists(name)) << ident;
    EXPECT_EQ(h.machine.speaker.beeps, 0) << ident;
    // and it loads again under its ident
    h.sys.ex = Exercise{};
    h.keys("<Enter><Enter>");
    // The main menu normally sets this before it starts the selection. Here the procedure is
    // called directly, so the test has to do it.
    h.sys.run.currentFunction = MenuFunction::Select;
    EXPECT_EQ(menuAfter([&] { selectAndFollowUp(h.sys); }), Menu::Main) << ident;
    // Loading goes by the ident stored inside the file, so saving and loading must turn the ident
    // into the same file name. The original ident has to come back, not its file name form.
    EXPECT_EQ(h.sys.ex.navexIdent, ident);
  }
}

TEST(StorageScenario, IpexSaveCopiesTheFixFileUnchanged) {
  Harness h;
  setExample(h.sys.ex);
  h.sys.run.exerciseKind = ExerciseKind::Ipex;
  // These bytes differ from anything that could be written from the exercise in memory, so finding
  // them in the .DTA file proves a copy of the .TMP file.
  const std::string fixes = "\"07\",50000,\"SP\",0\r\n\"CHURCH\",12.5\r\n\"FP\",0\r\n";
  h.dir.write("IPEX07.TMP", fixes);
  test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  EXPECT_EQ(h.rowPart(25, 24, 54), " SAVE THIS IPEX ON DISK? [Y/N] ");
  h.keys("Y<Enter>");
  askSaveExercise(h.sys);
  EXPECT_EQ(h.dir.read("A/IPEX07.DTA"), fixes);
  EXPECT_FALSE(h.dir.exists("IPEX07.TMP"));
  EXPECT_FALSE(h.dir.exists("A/NAVEX07.DTA"));
}

// ---- Save faults: real files, the old file survives, the retry succeeds ----

TEST(StorageScenario, FullOrWriteProtectedDiskAsksAgainAndKeepsTheOldFile) {
  // A full disk, a read-only one and a device error must look the same to the user: window, one
  // beep and the drive question again.
  for (int error : {ENOSPC, EROFS, EIO}) {
    FaultyHarness fh;
    Harness& h = fh.h;
    setExample(h.sys.ex);
    h.dir.write("A/NAVEX07.DTA", "old exercise\r\n");
    fh.files->failures = 1;
    fh.files->error = error;
    h.keys("Y<Enter>");
    test::untilScriptEnds([&] { askSaveExercise(h.sys); });
    expectDiskNotReady(h);
    EXPECT_EQ(h.rowPart(12, 26, 53), " SAVE THIS NAVEX ON DRIVE A:");  // asked again
    EXPECT_EQ(h.machine.speaker.beeps, 1);
    EXPECT_EQ(h.sys.run.recovery, Recovery::None);
    EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), "old exercise\r\n");
    // One entry in the folder means that the failed save left no partial or temporary file beside
    // the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(h.dir.file("A")), fs::directory_iterator{}), 1);

    // Failing twice, then Return again: the retry writes the file.
    fh.files->failures = 1;
    // The earlier failure has been used up, so the count was set anew. The first Return meets it,
    // and the second accepts the offered drive and saves.
    h.keys("Y<Enter><Enter>");
    askSaveExercise(h.sys);
    EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), kExampleFile);
  }
}

TEST(StorageScenario, ReadOnlyDriveDirectory) {
  FaultyHarness fh;
  Harness& h = fh.h;
  setExample(h.sys.ex);
  h.dir.write("A/NAVEX07.DTA", "old exercise\r\n");
  if (::geteuid() == 0) {
    fh.files->failures = 1;  // root ignores the mode: inject the host error instead
    fh.files->error = EROFS;
  } else {
    // Without write permission the folder can still be read, but no file can be created or
    // replaced in it.
    fs::permissions(h.dir.file("A"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  h.keys("Y<Enter>");
  test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  expectDiskNotReady(h);
  EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), "old exercise\r\n");
  // The permissions must come back before the retry, and also so that the temporary directory can
  // be cleared away.
  fs::permissions(h.dir.file("A"), fs::perms::owner_all);
  h.keys("Y<Enter>");
  askSaveExercise(h.sys);
  EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), kExampleFile);
}

TEST(StorageScenario, MissingDriveDirectoryAndPathsOutOfTheDrive) {
  // C has no folder here and NODIR does not exist. The paths with ".." are refused as such: the
  // last one would lead back to folder A itself, and DATA exists, yet it is still not accepted.
  for (const char* drive : {"C", "A:\\NODIR\\", "A:..\\", "A:\\..\\..\\", "A:\\DATA\\..\\"}) {
    Harness h;
    fs::create_directories(h.dir.file("A/DATA"));
    setExample(h.sys.ex);
    h.keys(std::string("Y") + drive + "<Enter>");
    test::untilScriptEnds([&] { askSaveExercise(h.sys); });
    expectDiskNotReady(h);
    // "A:\..\..\" would climb from A to the working directory and then to its parent. This check
    // covers that parent, the next one the working directory that "A:..\" would reach.
    EXPECT_FALSE(fs::exists(fs::path(h.dir.path()).parent_path() / "NAVEX07.DTA")) << drive;
    EXPECT_FALSE(h.dir.exists("NAVEX07.DTA")) << drive;
    h.keys("YA:<Enter>");
    askSaveExercise(h.sys);  // a good drive then works
    int dtaFiles = 0;
    for (auto& e : fs::recursive_directory_iterator(h.dir.path()))
      if (e.path().extension() == ".DTA") ++dtaFiles;
    EXPECT_EQ(dtaFiles, 1) << drive;
    EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), kExampleFile) << drive;
  }
}

// ---- Selection ----

TEST(StorageScenario, NoMatchingFileOffersContinueOrQuit) {
  Harness h;
  // The folder is not empty, but an IPEX file must not count when NAVEX files are wanted.
  h.dir.write("A/IPEX07.DTA", navexFile("07"));
  h.keys("<F3><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(11, 27, 52), "NO NAVEX FOUND ON DRIVE A:");
  EXPECT_EQ(h.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]");
  EXPECT_EQ(h.machine.speaker.beeps, 1);

  // Other keys wait; Q goes back to the main menu.
  h.keys("<F3><Enter>xq");
  h.runMenusUntilScriptEnds();
  EXPECT_TRUE(h.screen().softKeysShown());
  EXPECT_EQ(h.sys.run.recovery, Recovery::None);
  EXPECT_FALSE(h.sys.ex.inMemory());
}

TEST(StorageScenario, ContinueAsksForTheDriveAgainWithTheLastAnswer) {
  Harness h;
  h.keys("<F3>b<Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(11, 27, 52), "NO NAVEX FOUND ON DRIVE b:");
  h.keys("<F3>b<Enter>C");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(12, 27, 53), "RETRIVE NAVEX FROM DRIVE b:");
  h.dir.write("A/NAVEX07.DTA", navexFile("07"));
  // Small c works like C, and A replaces the offered b. The two Returns then accept the drive and
  // the first file.
  h.keys("<F3>b<Enter>cA<Enter><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.navexIdent, "07");
  EXPECT_EQ(h.sys.run.dataDrive, "A:");
}

TEST(StorageScenario, TheSelectionDriveAnswerIsATextReply) {
  // All four replies must come out as b:. In the last one the leading blanks go, the quotes
  // enclose b:, and the x and everything from the comma on are dropped.
  for (const char* answer : {" b", "b:,A", "\"b:\"", "  \"b:\"x,A"}) {
    Harness h;
    fs::create_directories(h.dir.file("B"));
    h.dir.write("B/NAVEX07.DTA", navexFile("07"));
    h.keys(std::string("<F3>") + answer + "<Enter>");
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.rowPart(5, 1, 28), "THESE NAVEX ARE STORED ON b:") << answer;
    EXPECT_EQ(h.rowPart(6, 1, 16), "NAVEX07 .DTA◄══<") << answer;
  }
}

// A row holds four cells of 18 columns. The name takes 12 of them, so the marker stands in column
// 13, 31, 49 or 67. Entries count from 0, and Up and Down move by four: with five files, Down from
// entry 0 reaches entry 4 in row 7, while from entry 1 it would need entry 5, which does not
// exist.
TEST(StorageScenario, ArrowsMoveTheMarkerOnlyOntoListedFiles) {
  struct Case {
    int files;
    const char* keys;
    int row, column;
  } cases[] = {
      {1, "", 6, 13},
      {1, "<Up><Down><Left><Right>", 6, 13},
      {5, "", 6, 13},
      {5, "<Down>", 7, 13},
      {5, "<Right><Down>", 6, 31},  // Down from entry 1 does nothing
      {5, "<Right><Right><Right>", 6, 67},
      {5, "<Right><Right><Right><Right>", 7, 13},  // Right from the row's end: next row
      {5, "<Right><Right><Right><Right><Right><Right>", 7, 13},
      {5, "<Down><Left>", 6, 67},  // Left from a row's start: end of the row above
      {5, "<Down><Up><Up><Left>", 6, 13},
  };
  for (const Case& c : cases) {
    Harness h;
    for (int i = 1; i <= c.files; ++i) h.dir.write("A/NAVEX0" + std::to_string(i) + ".DTA", navexFile("0" + std::to_string(i)));
    h.keys(std::string("<F3><Enter>") + c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(markerAt(h), std::make_pair(c.row, c.column)) << c.files << " " << c.keys;
    // With five files the fifth opens row 7. With a single file that row holds the free space
    // instead, so there is no name to check.
    if (c.files == 5) {
      EXPECT_EQ(h.rowPart(7, 1, 12), "NAVEX05 .DTA");
    }
  }
}

TEST(StorageScenario, ReturnLoadsTheMarkedFileAndOtherKeysWaitForTheMenu) {
  Harness h;
  for (int i = 1; i <= 5; ++i) h.dir.write("A/NAVEX0" + std::to_string(i) + ".DTA", navexFile("0" + std::to_string(i), i * 10));
  // Right marks entry 1. The x is no list key and stays queued for the menu, yet the Down and
  // Return typed after it still act on the list.
  h.keys("<F3><Enter><Right>x<Down><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.navexIdent, "02");  // Down from entry 1 did nothing
  EXPECT_EQ(h.sys.ex.legTrack[1], 20);
  EXPECT_EQ(h.sys.run.commandBuffer, "x");  // the menu read the key typed in the list
}

TEST(StorageScenario, TheListIsSortedByName) {
  Harness h;
  // Plain byte order would put the small-letter name last. Expecting it first shows that the sort
  // ignores case, while the list keeps each name as it is spelled on disk.
  for (const char* n : {"NAVEX09.DTA", "navex03.dta", "NAVEX05.DTA"}) h.dir.write(std::string("A/") + n, navexFile("01"));
  h.keys("<F3><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(6, 1, 72), "navex03 .dta◄══<  NAVEX05 .DTA      NAVEX09 .DTA                        ");
}

// A folder that matches the pattern is listed like a file, "<DIR> " closing
// its cell; the marker stands over it, and choosing it finds no exercise.
TEST(StorageScenario, AMatchingFolderIsListedWithDir) {
  // The four marker characters cover "<DIR" and leave its ">" visible. When the marker moves away
  // it leaves blanks, so a folder it has passed shows just the ">".
  struct Case {
    const char* keys;
    const char* row6;
  } cases[] = {
      {"", "NAVEX00 .DTA◄══<> NAVEX03 .DTA      NAVEX05 .DTA<DIR> NAVEX09 .DTA      "},
      {"<Right><Right>", "NAVEX00 .DTA    > NAVEX03 .DTA      NAVEX05 .DTA◄══<> NAVEX09 .DTA      "},
      {"<Right><Right><Right>", "NAVEX00 .DTA    > NAVEX03 .DTA      NAVEX05 .DTA    > NAVEX09 .DTA◄══<  "},
  };
  for (const Case& c : cases) {
    Harness h;
    for (const char* n : {"NAVEX09.DTA", "NAVEX03.DTA"}) h.dir.write(std::string("A/") + n, navexFile("01"));
    for (const char* n : {"NAVEX00.DTA", "NAVEX05.DTA"}) fs::create_directory(h.dir.file(std::string("A/") + n));
    h.keys(std::string("<F3><Enter>") + c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.rowPart(6, 1, 72), c.row6) << c.keys;
    EXPECT_NE(h.row(7).find(" Bytes free"), std::string::npos) << c.keys;
  }
  Harness h;
  fs::create_directory(h.dir.file("A/NAVEX00.DTA"));
  h.keys("<F3><Enter><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(11, 29, 50), "NAVEX00 .DTA NOT FOUND");
  EXPECT_EQ(h.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]");
  EXPECT_FALSE(h.sys.ex.inMemory());
}

// The idents run from AA to CR: for i = 69, 69 / 26 = 2 gives C and 69 % 26 = 17 gives R. They
// sort in the order they are made, so an entry's number can be worked out from its name.
void writeSeventyFiles(Harness& h) {
  for (int i = 0; i < 70; ++i) {
    char id[3] = {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
    h.dir.write(std::string("A/NAVEX") + id + ".DTA", navexFile(id));
  }
}

using test::repeated;

// Rows 6 to 22 hold 17 × 4 = 68 entries, numbers 0 to 67, which leaves 68 (CQ) and 69 (CR) for the
// second page.
TEST(StorageScenario, MoreThanOnePageOfFiles) {
  {
    Harness h;
    writeSeventyFiles(h);
    h.keys("<F3><Enter>");
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.rowPart(6, 1, 12), "NAVEXAA .DTA");
    EXPECT_EQ(h.rowPart(22, 55, 66), "NAVEXCP .DTA");  // entry 67, the last of the page
    EXPECT_EQ(h.rowPart(5, 70, 80), "PAGE 1 OF 2");
    EXPECT_NE(h.row(23).find("Bytes free"), std::string::npos);
  }
  // Sixteen steps lead from row 6 to row 22, to entry 64. Down from there gives 68, from 65 gives
  // 69, and from 66 would give 70, which is held at 69. This differs from a move within the page,
  // where a missing target leaves the marker in place.
  const std::string down16 = repeated("<Down>", 16);
  struct Case {
    std::string keys;
    int row, column;
    const char* page;
    const char* firstCell;
  } cases[] = {
      {down16, 22, 13, "PAGE 1 OF 2", "NAVEXAA .DTA"},
      {down16 + "<Down>", 6, 13, "PAGE 2 OF 2", "NAVEXCQ .DTA"},  // past the last row: next page
      {down16 + "<Right><Down>", 6, 31, "PAGE 2 OF 2", "NAVEXCQ .DTA"},
      {down16 + "<Right><Right><Down>", 6, 31, "PAGE 2 OF 2", "NAVEXCQ .DTA"},  // clamped to the last file
      {down16 + repeated("<Right>", 4), 6, 13, "PAGE 2 OF 2", "NAVEXCQ .DTA"},
      {down16 + repeated("<Right>", 6), 6, 31, "PAGE 2 OF 2", "NAVEXCQ .DTA"},  // no entry 2 there
      {down16 + repeated("<Right>", 4) + "<Left>", 22, 67, "PAGE 1 OF 2", "NAVEXAA .DTA"},
      {down16 + "<Down><Right><Up>", 22, 31, "PAGE 1 OF 2", "NAVEXAA .DTA"},
      {"<Left><Up>", 6, 13, "PAGE 1 OF 2", "NAVEXAA .DTA"},  // nothing before the first page
  };
  for (const Case& c : cases) {
    Harness h;
    writeSeventyFiles(h);
    h.keys("<F3><Enter>" + c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.rowPart(5, 70, 80), c.page) << c.keys;
    EXPECT_EQ(h.rowPart(6, 1, 12), c.firstCell) << c.keys;
    EXPECT_EQ(markerAt(h), std::make_pair(c.row, c.column)) << c.keys;
  }
  Harness h;
  writeSeventyFiles(h);
  // Choosing on the second page shows that the marked place is turned into a position in the whole
  // list: entry 69 is CR, whereas the same cell on page 1 is AB.
  h.keys("<F3><Enter>" + down16 + "<Down><Right><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.navexIdent, "CR");
}

TEST(StorageScenario, IpexFileLoadsTheNavexItBelongsTo) {
  Harness h;
  h.dir.write("A/IPEX07.DTA", test::kFixListWithoutFixes);
  h.dir.write("A/NAVEX07.DTA", kExampleFile);
  h.inIpexMenu();
  h.keys("<Enter>");
  test::untilScriptEnds([&] { selectAndFollowUp(h.sys); });
  EXPECT_EQ(h.rowPart(5, 1, 27), "THESE IPEX ARE STORED ON A:");
  EXPECT_EQ(h.rowPart(25, 15, 65), "INDICATE DESIRED IPEX WITH ARROW, THEN PRESS RETURN");
  h.keys("<Enter><Enter>");
  // An IPEX file is chosen, but the exercise comes from the NAVEX file with the same ident, and
  // the follow-up ends in the IPEX menu instead of the main one.
  EXPECT_EQ(menuAfter([&] { selectAndFollowUp(h.sys); }), Menu::Ipex);
  EXPECT_EQ(writeNavexFile(h.sys.ex), kExampleFile);
  EXPECT_FALSE(h.sys.ex.landingTime.empty());  // computed
}

TEST(StorageScenario, MissingNavexOfAnIpexFile) {
  Harness h;
  h.dir.write("A/IPEX07.DTA", test::kFixListWithoutFixes);
  h.inIpexMenu();
  h.keys("<Enter><Enter>");
  test::untilScriptEnds([&] { selectAndFollowUp(h.sys); });
  // The message names the NAVEX that is lacking, not the IPEX file that was chosen and does exist.
  EXPECT_EQ(h.rowPart(11, 32, 48), "NAVEX07 NOT FOUND");
  EXPECT_EQ(h.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]");
  EXPECT_FALSE(h.sys.ex.inMemory());
  h.keys("<Enter><Enter>Q");
  EXPECT_EQ(menuAfter([&] { selectAndFollowUp(h.sys); }), Menu::Ipex);
}

TEST(StorageScenario, StoredIdentNamesTheFileThatIsLoaded) {
  Harness h;
  // Both files carry ident 12 but different tracks. Choosing NAVEX07 reads the ident from it and
  // then loads NAVEX12, hence track 44 and not 10.
  h.dir.write("A/NAVEX07.DTA", navexFile("12", 10));
  h.dir.write("A/NAVEX12.DTA", navexFile("12", 44));
  h.keys("<F3><Enter><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.navexIdent, "12");
  EXPECT_EQ(h.sys.ex.legTrack[1], 44);
}

TEST(StorageScenario, BadFilesAreRefusedAndTheProgramGoesOn) {
  // An empty file yields no ident, so the message uses the name as listed, with blank and
  // extension. The other files do give ident 07 before they fail, and the message then uses the
  // name built from it.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty chosen file", "", "NAVEX07 .DTA NOT FOUND"},
      {"twelve legs", "\"07\",1,12,0,0,90,\"10:00:00\",5,4\r\n" + std::string(30, '1'), "NAVEX07 NOT FOUND"},
      {"a million legs", "\"07\",1,1000000,0,0,90,\"10:00:00\",5,4\r\n", "NAVEX07 NOT FOUND"},
      {"text for the TAS", "\"07\",1,1,0,0,\"fast\",\"10:00:00\",5,4\r\n90,10\r\n", "NAVEX07 NOT FOUND"},
      {"leg missing", "\"07\",1,2,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n", "NAVEX07 NOT FOUND"},
  };
  for (const Case& c : cases) {
    Harness h;
    setExample(h.sys.ex);
    // An ident unlike the file's 07 reveals a load that overwrites the exercise in memory before
    // the whole file has proved good.
    h.sys.ex.navexIdent = "99";
    Exercise before = h.sys.ex;
    h.dir.write("A/NAVEX07.DTA", c.bytes);
    h.keys("<F3><Enter><Enter>");
    h.runMenusUntilScriptEnds();
    std::string m = c.message;
    // Centres the text on column 40: 22 characters start at 40 - 11 = 29, 17 characters at 40 - 8
    // = 32.
    int from = 40 - static_cast<int>(m.size()) / 2;
    EXPECT_EQ(h.rowPart(11, from, from + static_cast<int>(m.size()) - 1), m) << c.what;
    EXPECT_EQ(h.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]") << c.what;
    EXPECT_EQ(writeNavexFile(h.sys.ex), writeNavexFile(before)) << c.what;
    EXPECT_EQ(h.sys.ex.navexIdent, "99") << c.what;
    h.keys("<F3><Enter><Enter>Q");
    h.runMenusUntilScriptEnds();
    EXPECT_TRUE(h.screen().softKeysShown()) << c.what;
  }
}

// ---- The shared recovery ends in the same wait ----

TEST(StorageScenario, SharedRecoveryNotFoundThenQuitOrContinue) {
  Harness h;
  h.inIpexMenu();
  // The window shows this bare name, without the drive and extension that the fault carries.
  h.sys.run.chosenName = "IPEX07";
  auto failing = [&] { withSharedRecovery(h.sys, [] { throw Fault(errc::kFileNotFound, "A:IPEX07.DTA"); }); };
  test::untilScriptEnds(failing);
  EXPECT_EQ(h.rowPart(11, 32, 47), "IPEX07 NOT FOUND");
  EXPECT_EQ(h.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]");
  EXPECT_EQ(h.machine.speaker.beeps, 1);
  h.keys("xq");
  EXPECT_EQ(menuAfter(failing), Menu::Ipex);
  EXPECT_EQ(h.sys.run.recovery, Recovery::None);

  // C opens the selection of IPEX exercises at its drive question.
  h.keys("c");
  test::untilScriptEnds(failing);
  // IPEX is one letter shorter than NAVEX, and the second blank keeps the drive letter in column
  // 52 for both questions.
  EXPECT_EQ(h.rowPart(12, 27, 53), "RETRIVE IPEX FROM DRIVE  A:");
}

TEST(StorageScenario, SharedRecoveryOtherFaultsWaitWithoutAWindow) {
  struct Case {
    MenuFunction function;
    ExerciseKind kind;
    const char* keys;
    Menu menu;
  } cases[] = {{MenuFunction::Select, ExerciseKind::Navex, "Q", Menu::Main},
                 {MenuFunction::Ipex, ExerciseKind::Ipex, "q", Menu::Ipex},
                 {MenuFunction::Form, ExerciseKind::Navex, "xQ", Menu::Main}};
  for (const Case& c : cases) {
    Harness h;
    h.sys.run.currentFunction = c.function;
    h.sys.run.exerciseKind = c.kind;
    std::string before = h.screen().toUtf8();
    h.keys(c.keys);
    // A fault other than a missing file is not announced, but the wait for C or Q is the same. Q
    // leads to the menu that belongs to the kind of exercise, and the x in the last case is
    // ignored.
    EXPECT_EQ(menuAfter([&] { withSharedRecovery(h.sys, [] { throw Fault(errc::kDiskFull, "G.BLD"); }); }),
              c.menu)
        << functionText(c.function);
    EXPECT_EQ(h.machine.speaker.beeps, 0) << functionText(c.function);
  }
}

TEST(StorageScenario, LoadAfterAFaultInAnotherFunctionShowsThePlan) {
  Harness h;
  h.dir.write("A/NAVEX07.DTA", kExampleFile);
  h.sys.run.currentFunction = MenuFunction::Form;
  // C does not repeat the function that failed but opens the selection. The two Returns accept
  // drive A: and the one file there, after which control goes to the main menu.
  h.keys("C<Enter><Enter>");
  EXPECT_EQ(menuAfter([&] { withSharedRecovery(h.sys, [] { throw Fault(errc::kDiskFull, "G.BLD"); }); }),
            Menu::Main);
  EXPECT_EQ(h.sys.ex.navexIdent, "07");
}

}  // namespace
}  // namespace korvale
