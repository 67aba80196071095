// A drive text that does not end in a drive or folder ("A:\DATA", "A:X")
// begins the names of the files saved under it. The file list shows such a
// name cut to its 8 columns; choosing it loads the file that was listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/menus.h"
#include "storage/storage.h"
#include "formats/exercise_file.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::kExampleFile;

TEST(LongDriveTextScenario, WhatTheListShowsLoads) {
  struct Case {
    const char* drive;      // typed at the save's drive question
    const char* savedFile;  // where the save puts it
    const char* cell;       // the name the list shows
  } cases[] = {
      {"A:", "A/NAVEX07.DTA", "NAVEX07 .DTA"},
      {"A:\\DATA\\", "A/DATA/NAVEX07.DTA", "NAVEX07 .DTA"},
      {"A:X", "A/XNAVEX07.DTA", "XNAVEX07.DTA"},
      {"A:\\DATA", "A/DATANAVEX07.DTA", "DATANAVE.DTA"},
      {"A:LONGNAME", "A/LONGNAMENAVEX07.DTA", "LONGNAME.DTA"},
      {"A:\\DATA\\OLD", "A/DATA/OLDNAVEX07.DTA", "OLDNAVEX.DTA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    Harness h;
    std::filesystem::create_directories(h.dir.file("A/DATA"));
    readNavexFile(kExampleFile, "example", h.sys.ex);
    h.keys(std::string("Y") + c.drive + "<Enter>");
    askSaveExercise(h.sys);
    EXPECT_EQ(h.dir.read(c.savedFile), kExampleFile);

    h.sys.ex = Exercise{};
    h.keys("<F3><Enter>");
    h.runMenusUntilScriptEnds();  // the list, with the drive kept
    EXPECT_EQ(h.rowPart(6, 1, 16), std::string(c.cell) + "◄══<");

    h.keys("<F3><Enter><Enter>");
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(writeNavexFile(h.sys.ex), kExampleFile);
    EXPECT_FALSE(h.sys.ex.landingTime.empty());  // computed and shown
    EXPECT_EQ(h.rowPart(3, 35, 43), " NAVEX 07");
    EXPECT_TRUE(h.screen().softKeysShown());
  }
}

// Two names that the list cuts alike: each entry loads its own file.
TEST(LongDriveTextScenario, NamesCutAlikeLoadTheirOwnFile) {
  Harness h;
  h.dir.write("A/DATANAVEX07.DTA", "\"07\",1,1,0,0,90,\"10:00:00\",5,4\r\n70,10\r\n");
  h.dir.write("A/DATANAVEX08.DTA", "\"08\",1,1,0,0,90,\"10:00:00\",5,4\r\n80,10\r\n");
  h.sys.run.dataDrive = "A:\\DATA";
  h.keys("<F3><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(6, 1, 30), "DATANAVE.DTA◄══<  DATANAVE.DTA");
  h.keys("<F3><Enter><Right><Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.navexIdent, "08");
  EXPECT_EQ(h.sys.ex.legTrack[1], 80);
}

// An interpolation exercise saved under such a drive text loads the
// navigation exercise saved under the same text.
TEST(LongDriveTextScenario, IpexFileUnderALongDriveText) {
  Harness h;
  h.dir.write("A/DATAIPEX07.DTA", test::kFixListWithoutFixes);
  h.dir.write("A/DATANAVEX07.DTA", kExampleFile);
  h.inIpexMenu();
  h.sys.run.dataDrive = "A:\\DATA";
  h.keys("<Enter>");
  test::untilScriptEnds([&] { selectAndFollowUp(h.sys); });
  EXPECT_EQ(h.rowPart(6, 1, 12), "DATAIPEX.DTA");
  h.keys("<Enter><Enter>");
  try {
    selectAndFollowUp(h.sys);
  } catch (const GoToMenu& g) {
    EXPECT_EQ(g.menu, Menu::Ipex);
  }
  EXPECT_EQ(writeNavexFile(h.sys.ex), kExampleFile);
}

}  // namespace
}  // namespace korvale
