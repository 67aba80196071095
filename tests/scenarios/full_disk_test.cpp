// A disk that takes no more bytes: the message windows still work, the save
// reports "DISK NOT READY." and can be given up with Esc, and nothing of the
// exercise in memory or on disk is lost.
#include <gtest/gtest.h>

#include <cerrno>

#include "navcalc/navcalc_messages.h"
#include "platform/fault.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"
#include "storage/storage.h"
#include "support/failing_files.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

using FullDiskHarness = test::FailingFilesHarness;  // full: every write fails

TEST(FullDisk, MessageWindowsKeepTheirScreenInMemory) {
  FullDiskHarness t;
  drawBackground(t.h.sys);
  std::string before = t.h.screen().bytes(0, kScreenBytes);
  t.files->full = true;
  msg::calculating(t.h.sys);
  EXPECT_FALSE(t.h.dir.exists("G.BLD"));
  EXPECT_NE(t.h.screen().bytes(0, kScreenBytes), before);
  removeMessage(t.h.sys);
  EXPECT_EQ(t.h.screen().bytes(0, kScreenBytes), before);
}

TEST(FullDisk, SaveFailsKeepsTheOldFileAndEscLeavesTheQuestion) {
  FullDiskHarness t;
  Harness& h = t.h;
  Exercise stored;
  stored.navexIdent = "07";
  stored.mapScale = 1;
  stored.nmPerMapUnit = 1;
  stored.legCount = 1;
  stored.tas = 90;
  stored.takeOffTime = "10:00:00";
  stored.legTrack[1] = 90;
  stored.legMapDistance[1] = 10;
  const std::string oldFile = writeNavexFile(stored);
  h.dir.write("A/NAVEX07.DTA", oldFile);

  h.sys.ex = stored;
  h.sys.ex.tas = 100;  // the changed exercise that cannot be saved
  t.files->full = true;
  h.keys("Y<Enter><Esc>");
  bool leftTheSave = test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  EXPECT_TRUE(leftTheSave) << "Esc after the failure must leave the drive question";
  EXPECT_EQ(h.dir.read("A/NAVEX07.DTA"), oldFile);
  EXPECT_EQ(h.sys.ex.tas, 100);  // still in memory
}

TEST(FullDisk, AfterTheFailureTheBottomRowTellsTheWayOut) {
  FullDiskHarness t;
  Harness& h = t.h;
  h.sys.ex.navexIdent = "07";
  h.sys.ex.takeOffTime = "10:00:00";
  t.files->full = true;
  h.keys("Y<Enter>");
  test::untilScriptEnds([&] { askSaveExercise(h.sys); });
  EXPECT_EQ(h.rowPart(20, 33, 47), "DISK NOT READY.");
  EXPECT_NE(h.row(25).find("PRESS Esc TO LEAVE WITHOUT SAVING"), std::string::npos) << h.row(25);
  EXPECT_FALSE(h.dir.exists("A/NAVEX07.DTA"));
}

}  // namespace
}  // namespace korvale
