// FP.PEN from the main menu: an exercise loaded with SELECT, a student's
// plan typed into the flight-plan table key by key, the confirmation, the
// penalty report, and the next student's empty table.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/entry_test_support.h"
#include "grading/penalty_report.h"
#include "navcalc/flight_plan.h"
#include "platform/fault.h"
#include "grading/plan_table.h"
#include "formats/exercise_file.h"
#include "support/failing_files.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::expectGolden;

using test::workedExampleFile;

const std::string kSelectOnlyFile = "<F3><Enter><Enter>";

// A student's plan for the exercise without "#": every cell typed, the
// arrow keys in all four directions, N to the question, then Y.
//   leg 1: TH 350 (2 degrees off: 0), 08:20 (4 s: 0)
//   leg 2: TH 85.5 (4: 4 points), 10:07 (7 s: 2)
//   leg 3: TH 200 (11: 18 points), 07:05 (0)
const std::string kPlainStudent =
    "<F7>360<Right>350<Right>98<Right>8<Right>20<Down>"   // leg 1, then down to the seconds of leg 2
    "7<Left>10<Left>120<Left>85.5<Left>90<Down>"          // leg 2 from right to left
    "200<Right>200<Right>91.4<Right>7<Right>5"            // leg 3
    "<Up><Down><Down>N<Right>Y";                           // up and back, below the last leg, N, then Y

// The same exercise as "##": the cursor starts on TH and skips the TT cells.
//   leg 1: TH 348, 08:16; leg 2: TH 87 (3 degrees off: 2), 10:03 (3 s: 0);
//   leg 3: TH 211, 07:13 (8 s: 3). Exactly 5 points.
const std::string kHashStudent =
    "<F7>348<Right>98<Right>8<Right>16<Right>87<Right>120<Right>10<Right>3<Right>"
    "211<Right>91.4<Right>7<Right>13<Up><Up><Down><Left><Left><Down><Down>Y";

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Rows 1 to 24 as UTF-8 without trailing blanks, one line each.
std::string textArea(Harness& h) {
  std::string out;
  for (int r = 1; r <= 24; ++r) out += rtrim(h.row(r)) + "\n";
  return out;
}

struct LegMarks {
  float heading, time;
};

void expectMarks(const Exercise& ex, const std::vector<LegMarks>& legs, float headingTotal, float timeTotal,
                 float total) {
  for (std::size_t i = 0; i < legs.size(); ++i) {
    EXPECT_EQ(ex.headingPenalty[i + 1], legs[i].heading) << "leg " << i + 1;
    EXPECT_EQ(ex.timePenalty[i + 1], legs[i].time) << "leg " << i + 1;
  }
  EXPECT_EQ(ex.headingPenaltyTotal, headingTotal);
  EXPECT_EQ(ex.timePenaltyTotal, timeTotal);
  EXPECT_EQ(ex.totalPenalty, total);
}

// Every text of the report in its foreground on the normal background.
void expectReportColours(Harness& h) {
  const Exercise& ex = h.sys.ex;
  const PenaltyReport report = penaltyReport(ex.plan(), ex.student(), ex.marking(), ex.legs());
  const int background = colour(h.sys.settings.normalBackground);
  for (const ReportText& t : report.texts) {
    const auto want = makeAttribute(reportForeground(t.ink, h.sys.settings), background);
    for (int c = t.column; c < t.column + static_cast<int>(t.text.size()); ++c)
      EXPECT_EQ(h.screen().attrAt(t.row, c), want) << "row " << t.row << " column " << c;
  }
}

// The report's two foregrounds told apart (the default settings use one colour for both).
void distinctForegrounds(Harness& h) {
  h.sys.settings.normalForeground = 7;
  h.sys.settings.messageForeground = 14;
}

// The worked example under `ident` the only file on drive A:, selected, and
// FP.PEN typed for a student (`student`: the keys from F7 on), the report's
// foregrounds told apart.
void markTheOnlyExercise(Harness& h, const std::string& ident, const std::string& student) {
  distinctForegrounds(h);
  h.dir.write("A/NAVEX" + ident + ".DTA", workedExampleFile(ident));
  h.keys(kSelectOnlyFile + student);
  h.runMenusUntilScriptEnds();
}

bool studentTablesEmpty(const StudentTables& t) {
  for (std::size_t leg = 0; leg < kLegTableSize; ++leg)
    if (t.studentTrack[leg] != 0 || t.studentHeading[leg] != 0 || t.studentGroundSpeed[leg] != 0 ||
        !t.studentLegMinutes[leg].empty() || !t.studentLegSeconds[leg].empty())
      return false;
  return true;
}

TEST(FpPenScenario, PlainExerciseTypedConfirmedAndReported) {
  Harness h;
  markTheOnlyExercise(h, "07", kPlainStudent);

  expectMarks(h.sys.ex, {{0, 0}, {4, 2}, {18, 0}}, 22, 2, 24);
  expectGolden("penalty_report_07.txt", textArea(h));
  expectReportColours(h);
  EXPECT_EQ(h.machine.speaker.tones, (std::vector<std::pair<int, int>>{{70, 12}}));
  EXPECT_TRUE(studentTablesEmpty(h.sys.ex.student()));
  // back in the main menu, the report left standing
  EXPECT_TRUE(h.screen().softKeysShown());
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Down));
  EXPECT_EQ(h.sys.run.currentFunction, MenuFunction::None);
  EXPECT_EQ(h.sys.run.recovery, Recovery::None);
}

TEST(FpPenScenario, HashExerciseSkipsTheTracksAndFivePointsGiveNoTone) {
  Harness h;
  markTheOnlyExercise(h, "##", kHashStudent);

  expectMarks(h.sys.ex, {{0, 0}, {2, 0}, {0, 3}}, 2, 3, 5);
  expectGolden("penalty_report_hash.txt", textArea(h));
  expectReportColours(h);
  EXPECT_TRUE(h.machine.speaker.tones.empty());
  EXPECT_TRUE(studentTablesEmpty(h.sys.ex.student()));
}

// After a report the next FP.PEN on the same exercise starts from empty
// cells: each shows the block when the cursor arrives and blanks after it.
TEST(FpPenScenario, TheNextStudentFindsEmptyCells) {
  Harness h;
  h.dir.write("A/NAVEX07.DTA", workedExampleFile("07"));
  std::string walk = "<F7>";
  for (int i = 0; i < 14; ++i) walk += "<Right>";
  h.keys(kSelectOnlyFile + kPlainStudent + walk);
  h.runMenusUntilScriptEnds();

  const int columns[] = {23, 32, 40, 48, 53};
  for (int field = 1; field <= 15; ++field) {
    const int row = 6 + 2 * ((field + 4) / 5);
    const int column = columns[(field - 1) % 5];
    const int width = (field - 1) % 5 < 3 ? 5 : 2;
    const std::string want = field == 15 ? "█ " : std::string(static_cast<std::size_t>(width), ' ');
    EXPECT_EQ(h.rowPart(row, column, column + width - 1), want) << "field " << field;
  }
  EXPECT_TRUE(studentTablesEmpty(h.sys.ex.student()));
}

// A table whose leg-1 entry is empty is not cleared: what was typed in its
// other legs is still there at the next FP.PEN.
TEST(FpPenScenario, ATableEmptyInLegOneKeepsItsOtherLegs) {
  Harness h;
  h.dir.write("A/NAVEX07.DTA", workedExampleFile("07"));
  // GS only in leg 2, then the next FP.PEN walks to it.
  h.keys(kSelectOnlyFile + "<F7><Down><Right><Right>120<Down><Down>Y<F7><Down><Right><Right>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.studentGroundSpeed[2], 120);
  EXPECT_EQ(h.rowPart(10, 40, 44), "120.0");
}

// An exercise of more legs than the table has rows for is not marked in
// part: FP.PEN says so in a window and the main menu takes over, with no
// cell armed and nothing marked.
TEST(FpPenScenario, AnExerciseOfMoreLegsThanTheTableIsNotMarked) {
  Harness h;
  std::string file = "\"09\",500000,9,270,20,100,\"10:00:00\",5,4\r\n";
  for (int leg = 0; leg < 9; ++leg) file += (leg % 2 ? "90" : "360") + std::string(",20\r\n");
  h.dir.write("A/NAVEX09.DTA", file);
  h.keys(kSelectOnlyFile);
  h.runMenusUntilScriptEnds();
  ASSERT_EQ(h.sys.ex.legs(), 9);
  h.keys("<F7><Right>");
  h.runMenusUntilScriptEnds();
  EXPECT_NE(h.row(11).find("NAVEX09 HAS 9 LEGS"), std::string::npos) << textArea(h);
  EXPECT_NE(h.row(12).find("FP.PEN MARKS NOT MORE THAN 8 LEGS"), std::string::npos) << textArea(h);
  EXPECT_TRUE(h.screen().softKeysShown());
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Down));
  EXPECT_EQ(h.sys.run.currentFunction, MenuFunction::None);
  EXPECT_EQ(h.sys.ex.totalPenalty, 0);
  EXPECT_TRUE(h.machine.speaker.tones.empty());
}

// A screen image that is gone when the report is drawn: the shared recovery
// takes the fault, and the typed plan is still in the record for the next try.
class ImageVanishes : public HostFiles {
 public:
  using HostFiles::HostFiles;
  bool armed = false;     // the background goes once the question is shown
  bool vanished = false;
  std::string read(const std::string& path) override {
    if (vanished && path == "KVL_BKGR.BLD") throw Fault(errc::kFileNotFound, path);
    return HostFiles::read(path);
  }

 protected:
  void beforeWrite(const std::string& hostPath) override {
    if (armed && hostPath.ends_with("G.BLD")) vanished = true;
  }
};

TEST(FpPenFaults, AMissingScreenImageGoesToTheSharedRecoveryAndLosesNothing) {
  ImageVanishes* files = nullptr;
  Harness h([&](const std::string& workDir) {
    auto f = std::make_unique<ImageVanishes>(workDir, std::map<char, std::string>{});
    files = f.get();
    return f;
  });
  h.dir.write("A/NAVEX07.DTA", workedExampleFile("07"));
  h.keys(kSelectOnlyFile);
  h.runMenusUntilScriptEnds();
  ASSERT_EQ(h.sys.ex.navexIdent, "07");

  files->armed = true;
  h.keys("<F7>5<Right>348<Down><Down><Down>Y");
  h.runMenusUntilScriptEnds();  // ends waiting for C or Q
  EXPECT_NE(h.row(11).find("NAVEX07 NOT FOUND"), std::string::npos) << h.row(11);
  EXPECT_NE(h.row(12).find("CONTINUE OR QUIT? [C/Q]"), std::string::npos) << h.row(12);
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Down));
  EXPECT_EQ(h.sys.ex.studentTrack[1], 5);  // nothing typed is lost
  EXPECT_EQ(h.sys.ex.studentHeading[1], 348);
  EXPECT_TRUE(h.machine.speaker.tones.empty());

  // With the image back, the next FP.PEN marks the same plan.
  files->armed = files->vanished = false;
  h.keys("<F7><Down><Down><Down>Y");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.headingPenalty[1], 0);
  EXPECT_EQ(h.rowPart(7, 23, 27), "348.0");
  EXPECT_TRUE(studentTablesEmpty(h.sys.ex.student()));
}

// A disk that cannot take G.BLD: the question keeps the screen under it in
// memory, N puts it back, and the report is the one of a working disk.
TEST(FpPenFaults, AFullDiskForTheQuestionChangesNothing) {
  test::FailingFilesHarness t;
  Harness& h = t.h;
  test::FailingFiles* files = t.files;
  h.dir.write("A/NAVEX07.DTA", workedExampleFile("07"));
  files->full = true;
  h.keys(kSelectOnlyFile + kPlainStudent);
  h.runMenusUntilScriptEnds();
  EXPECT_FALSE(h.dir.exists("G.BLD"));
  expectMarks(h.sys.ex, {{0, 0}, {4, 2}, {18, 0}}, 22, 2, 24);
  expectGolden("penalty_report_07.txt", textArea(h));
  EXPECT_EQ(h.machine.speaker.tones.size(), 1u);
}

}  // namespace
}  // namespace korvale
