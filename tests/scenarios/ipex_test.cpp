// The interpolation exercise through the IPEX-mode menu: the fixes typed,
// saved and printed, the stored list in the editor, and the ways back to the
// menu's head; real files in a temporary working directory (drive A: is its
// folder A).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/menus.h"
#include "navcalc/flight_plan.h"
#include "platform/cp437.h"
#include "host/printer_sinks.h"
#include "core/screen_image.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

constexpr const char* kIpexSoftKeys =
    "1NEW    2       3SELECT 4CHANGE 5PRINT  6       7       8NAVEX  9CLEAR  0DOS    ";
constexpr const char* kInstruction = "ENTER DESCRIPTION OF FIX. AT END OF LEG ENTER TP OR FP RESPECTIVLY";

// The worked example (TAS 100, wind 270/20, legs 360, 90 and 200 degrees; a
// procedure turn before leg 3), on a 1:500000 map or in NM.
const std::string kNavexInMm = test::workedExampleFile("07");
const std::string kNavexInNm =
    "\"07\",1,3,270,20,100,\"10:00:00\",5,4\r\n360,13.5\r\n90,19.98\r\n200,10.8\r\n";

// F8, then SELECT of the only IPEX file on drive A:: the NAVEX exercise it
// belongs to is in memory with its plan computed, at the IPEX-mode menu's head.
const std::string kSelectInIpexMode = "<F8><F3><Enter><Enter>";

// The exercise in memory as SELECT leaves it (loaded from drive A: and
// computed), with a fix list stored for it unless `fixList` is empty.
void loadExercise(Harness& h, const std::string& navex, const std::string& fixList) {
  h.dir.write("A/NAVEX07.DTA", navex);
  if (!fixList.empty()) h.dir.write("A/IPEX07.DTA", fixList);
  readNavexFile(navex, "NAVEX07", h.sys.ex);
  computePlan(h.sys.ex);
  h.sys.run.dataDrive = "A:";
}

std::vector<std::string> textLines(const std::string& printerBytes) {
  return test::linesOf(printerBytesToText(printerBytes));
}

bool screenShows(Harness& h, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (h.row(r).find(text) != std::string::npos) return true;
  return false;
}

const std::string kEmptyList = "\"07\",500000,\"SP\",0\r\n\"FP\",0\r\n";

// Leg 1: the scale 40000 is refused with the bell; then the fixes of leg 1,
// leg 2 without fixes, and TP in the last leg ends the list.
const std::string kTypedRun =
    "<F1>40000<Enter>50000<Enter>"
    "CHURCH<Enter>12.346<Enter>Tp MAST<Enter>5<Enter>tP<Enter>7.5<Enter>TP<Enter>"
    "tp<Enter>"
    "Finish<Enter>100<Enter>FARM<Enter>12.344<Enter>TP<Enter>";
const std::string kTypedFile =
    "\"07\",50000,\"SP\",0\r\n"
    "\"CHURCH\", 12.35\r\n"
    "\"Tp MAST\",  5.00\r\n"
    "\"tP\",  7.50\r\n"
    "\"TP\",0\r\n"
    "\"TP\",0\r\n"
    "\"Finish\",100.00\r\n"
    "\"FARM\", 12.34\r\n"
    "\"FP\",0\r\n";

TEST(IpexScenario, TypedFixesGiveTheFileLineForLine) {
  {
    Harness h;
    h.dir.write("A/NAVEX07.DTA", kNavexInNm);
    h.dir.write("A/IPEX07.DTA", "\"07\",1,\"SP\",0\r\n\"FP\",0\r\n");
    h.keys(kSelectInIpexMode + kTypedRun);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.machine.speaker.beeps, 1);
    EXPECT_EQ(h.dir.read("IPEX07.TMP"), kTypedFile);
    // The save question waits; the scale of the fixes stays in the fix list.
    EXPECT_EQ(h.rowPart(25, 24, 54), " SAVE THIS IPEX ON DISK? [Y/N] ");
    EXPECT_EQ(h.sys.ex.mapScale, 1);
    EXPECT_EQ(h.sys.ex.nmPerMapUnit, 1);
  }
  // Y and drive A: copy it to IPEX07.DTA and remove the working copy.
  Harness h;
  loadExercise(h, kNavexInNm, "");
  h.keys("<F8>" + kTypedRun + "Y<Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.dir.read("A/IPEX07.DTA"), kTypedFile);
  EXPECT_FALSE(h.dir.exists("IPEX07.TMP"));
  EXPECT_EQ(h.row(25), kIpexSoftKeys);
}

// A distance is rounded to hundredths from its digits as typed, halves up:
// 15.445 is 15.45, though the nearest single-precision value lies below.
TEST(IpexScenario, TypedDistancesRoundedAsTyped) {
  const std::pair<const char*, const char*> cases[] = {
      {"15.445", " 15.45"}, {"14.195", " 14.20"}, {"12.344", " 12.34"}, {"12.346", " 12.35"},
      {"0.005", "  0.01"},  {"1.0049", "  1.00"}, {"2.675x", "  2.68"}, {" 99.995", "100.00"},
      {"7", "  7.00"},      {"1.015", "  1.02"},  {"-1.005", " -1.00"}, {"-1.0051", " -1.01"},
      {"abc", "  0.00"},
  };
  std::string keys = "<F1>50000<Enter>";
  std::string file = "\"07\",50000,\"SP\",0\r\n";
  for (const auto& [typed, written] : cases) {
    keys += std::string("F<Enter>") + typed + "<Enter>";
    file += std::string("\"F\",") + written + "\r\n";
  }
  Harness h;
  h.dir.write("A/NAVEX07.DTA", kNavexInNm);
  h.dir.write("A/IPEX07.DTA", kEmptyList);
  h.keys(kSelectInIpexMode + keys + "FP<Enter>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.dir.read("IPEX07.TMP"), file + "\"FP\",0\r\n");
}

TEST(IpexScenario, TheFileGrowsWithEveryAnswer) {
  const struct Step {
    const char* keys;
    const char* file;
  } steps[] = {
      {"", "\"07\",500000,\"SP\",0\r\n"},  // a scale of its own: no question
      {"A,B<Enter>", "\"07\",500000,\"SP\",0\r\n"},
      {"1.5<Enter>", "\"07\",500000,\"SP\",0\r\n\"A\",  1.50\r\n"},
      {"tp<Enter>", "\"07\",500000,\"SP\",0\r\n\"A\",  1.50\r\n\"TP\",0\r\n"},
      {"fpx<Enter>", "\"07\",500000,\"SP\",0\r\n\"A\",  1.50\r\n\"TP\",0\r\n\"FP\",0\r\n"},
  };
  std::string keys = "<F8><F1>";
  for (const Step& step : steps) {
    keys += step.keys;
    Harness h;
    loadExercise(h, kNavexInMm, "");
    h.keys(keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.dir.read("IPEX07.TMP"), step.file) << keys;
  }
}

TEST(IpexScenario, PromptsRowsAndAnswerColumns) {
  {
    Harness h;
    loadExercise(h, kNavexInMm, "");
    h.keys("<F8><F1>");
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.rowPart(2, 1, 12), "** START ** ");
    EXPECT_EQ(h.rowPart(4, 1, 12), "NEXT FIX :  ");
    EXPECT_EQ(h.screen().row(), 4);
    EXPECT_EQ(h.screen().column(), 12);
    EXPECT_EQ(h.rowPart(25, 7, 72), kInstruction);
    EXPECT_EQ(h.screen().attrAt(25, 7), makeAttribute(colour(h.sys.settings.messageForeground), 0));
  }

  // The answer stands in the first zone beyond the prompt; a prompt ending
  // in column 56 or later answers on the next row.
  struct Case {
    std::string description;
    int row, column;  // where the answer stands
  } cases[] = {
      {"", 4, 43},                     // the prompt ends in column 36
      {"CHURCH", 6, 57},               // ... 42: the cursor stands on 43, the zone after it is 57
      {"MAST", 8, 43},                 // ... 40
      {std::string(19, 'W'), 10, 57},  // ... 55
      {std::string(20, 'W'), 13, 1},   // ... 56
      {std::string(50, 'L'), 15, 15},  // wraps to row 15 up to column 6
  };
  Harness h;
  loadExercise(h, kNavexInMm, "");
  std::string keys = "<F8><F1>";
  for (const Case& c : cases) keys += c.description + "<Enter>42<Enter>";
  h.keys(keys);
  h.runMenusUntilScriptEnds();
  int row = 4;
  for (const Case& c : cases) {
    EXPECT_EQ(h.rowPart(row, 1, 30), "DISTANCE ON MAP FROM START TO ") << c.description;
    EXPECT_EQ(h.rowPart(c.row, c.column, c.column + 2), "42 ") << c.description;
    if (c.column > 1) {
      EXPECT_EQ(h.rowPart(c.row, c.column - 1, c.column - 1), " ") << c.description;
    }
    row += 2;
  }
  EXPECT_EQ(h.rowPart(4, 1, 36), "DISTANCE ON MAP FROM START TO  (mm):");
  EXPECT_EQ(h.rowPart(6, 1, 42), "DISTANCE ON MAP FROM START TO CHURCH (mm):");
  EXPECT_EQ(h.rowPart(14, 31, 80), std::string(50, 'L'));
  EXPECT_EQ(h.rowPart(15, 1, 6), " (mm):");
  EXPECT_EQ(h.rowPart(16, 1, 11), "NEXT FIX : ");
}

TEST(IpexScenario, TurningPointsAndTheScreenWipe) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::pair<int, std::string>> rows;  // row and its text from column 1
  } cases[] = {
      {"leg 1 without fixes: START again under the turning point",
       "TP<Enter>",
       {{2, "** TP  1  **         "}, {4, "** START **"}, {6, "NEXT FIX : "}}},
      {"a fix of leg 2", "TP<Enter>X<Enter>3<Enter>",
       {{6, "DISTANCE ON MAP FROM TP 1  TO X (mm):     3"}, {8, "NEXT FIX : "}}},
      {"leg 3 after a fix: no START", "TP<Enter>X<Enter>3<Enter>TP<Enter>",
       {{2, "** TP  2  **         "}, {3, std::string(20, ' ')}, {4, "NEXT FIX : "}, {25, std::string(6, ' ') + kInstruction}}},
  };
  for (const Case& c : cases) {
    Harness h;
    loadExercise(h, kNavexInMm, "");
    h.keys("<F8><F1>" + c.keys);
    h.runMenusUntilScriptEnds();
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(h.rowPart(row, 1, static_cast<int>(text.size())), text) << c.what << ", row " << row;
  }

  // Ten fixes fill rows 4 to 22; the next prompt is on row 3 of a clean
  // screen, and from there the prompts use rows 3, 5, ... 21.
  auto fixes = [](int from, int to) {
    std::string keys;
    for (int i = from; i <= to; ++i) keys += "F" + std::to_string(i) + "<Enter>" + std::to_string(i) + "<Enter>";
    return keys;
  };
  const struct Wipe {
    std::string keys;
    int promptRow;
    int rowAfterLastFix;  // the last fix's prompt, wiped: -1 when it stays
  } wipes[] = {
      {fixes(1, 9), 22, -1},
      {fixes(1, 10), 3, 22},
      {fixes(1, 19), 21, -1},
      {fixes(1, 20), 3, 21},
  };
  for (const Wipe& w : wipes) {
    Harness h;
    loadExercise(h, kNavexInNm, "");
    h.keys("<F8><F1>1<Enter>" + w.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.rowPart(w.promptRow, 1, 11), "NEXT FIX : ") << w.promptRow;
    if (w.rowAfterLastFix > 0) {
      EXPECT_EQ(h.rowPart(w.rowAfterLastFix, 1, 40), std::string(40, ' ')) << w.promptRow;
      EXPECT_EQ(h.rowPart(2, 1, 40), std::string(40, ' ')) << w.promptRow;
    }
    EXPECT_EQ(h.rowPart(25, 7, 72), kInstruction) << w.promptRow;  // row 25 is not wiped
  }
}

TEST(IpexScenario, RefusedAnswersRingTheBell) {
  // The scales outside 1:50000 to 1:500000 (1 keeps NM); a double quote in a
  // description; a distance too large for a number.
  const struct Case {
    std::string keys;
    int beeps;
    std::pair<int, std::string> row;
  } cases[] = {
      {"40000<Enter>500001<Enter>x<Enter>", 3, {12, std::string(29, ' ') + "MAP SCALE 1:"}},
      {"1<Enter>", 0, {4, "NEXT FIX : "}},
      {"1<Enter>5\" PIPE<Enter>", 1, {4, "NEXT FIX :          "}},
      {"1<Enter>PIPE<Enter>1" + std::string(60, '0') + "<Enter>", 1,
       {4, "DISTANCE ON MAP FROM START TO PIPE (N.m.):" + std::string(20, ' ')}},
  };
  for (const Case& c : cases) {
    Harness h;
    loadExercise(h, kNavexInNm, "");
    h.keys("<F8><F1>" + c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.machine.speaker.beeps, c.beeps) << c.keys;
    EXPECT_EQ(h.rowPart(c.row.first, 1, static_cast<int>(c.row.second.size())), c.row.second) << c.keys;
  }
  Harness h;
  loadExercise(h, kNavexInNm, "");
  h.keys("<F8><F1>1<Enter>5\" PIPE<Enter>5 INCH PIPE<Enter>1" + std::string(60, '0') + "<Enter>1e99<Enter>FP<Enter>N");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.dir.read("IPEX07.TMP"), "\"07\",1,\"SP\",0\r\n\"5 INCH PIPE\",  1.00\r\n\"FP\",0\r\n");
  EXPECT_EQ(h.row(25), kIpexSoftKeys);
}

TEST(IpexScenario, FunctionsWithoutAnExercise) {
  for (const char* key : {"<F1>", "<F4>", "<F5>", "1", "4", "5"}) {
    Harness h;
    h.keys(std::string("<F8>") + key);
    h.runMenusUntilScriptEnds();
    EXPECT_TRUE(screenShows(h, "NO IPEX IN MEMORY. USE F1, F2 OR F3 FIRST")) << key;
    EXPECT_EQ(h.row(25), kIpexSoftKeys) << key;
    EXPECT_FALSE(h.dir.exists("IPEX.TMP")) << key;
    EXPECT_FALSE(h.dir.exists("IPEXLST.TMP")) << key;
    EXPECT_TRUE(h.machine.shell.editedFiles.empty()) << key;
    EXPECT_TRUE(h.machine.printer.bytes.empty()) << key;
  }
}

// The fixes of the worked example, stored, on the exercise loaded in memory.
const std::string kWorkedFixes =
    "\"07\",500000,\"SP\",0\r\n\"CHURCH\", 20.00\r\n\"SPIRE\", 35.50\r\n\"TP\",0\r\n"
    "\"BRIDGE\", 37.00\r\n\"TP\",0\r\n\"MAST\", 12.35\r\n\"FP\",0\r\n";

TEST(IpexScenario, PrintComputesAndPrintsTheAnswerSheet) {
  // The same sheet whether the exercise is in mm or in NM with the fixes on
  // 1:500000; loaded by SELECT in the IPEX-mode menu.
  for (const std::string& navex : {kNavexInMm, kNavexInNm}) {
    Harness h;
    h.dir.write("A/NAVEX07.DTA", navex);
    h.dir.write("A/IPEX07.DTA", kWorkedFixes);
    h.keys(kSelectInIpexMode + "<F5>");
    h.runMenusUntilScriptEnds();
    ASSERT_EQ(h.machine.printer.finishedJobs.size(), 1u);
    const auto lines = textLines(h.machine.printer.finishedJobs[0]);
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[5], "    *                   INTERPOLATION EXERCISE 07                         *");
    EXPECT_EQ(lines[11], "    ** START **                                   5.00");
    EXPECT_EQ(lines[13], "    CHURCH                                        8.18");
    EXPECT_EQ(lines[15], "    SPIRE                                        10.52");
    EXPECT_EQ(lines[17], "    ** TP  1  **                                 13.16");
    EXPECT_EQ(lines[19], "    BRIDGE                                       18.16");
    EXPECT_EQ(lines[21], "    ** TP  2  **                                 23.16");
    EXPECT_EQ(lines[23], "    MAST                                         26.27");
    EXPECT_EQ(lines[25], "    ** FINISH **                                 31.21");
    EXPECT_EQ(lines[33], "    ( 3  FIX)");  // SPIRE is timed, not counted
    EXPECT_FALSE(h.dir.exists("IPEXLST.TMP"));
    EXPECT_EQ(h.row(25), kIpexSoftKeys);
    // The record keeps the scale its leg lengths are measured on.
    EXPECT_EQ(h.sys.ex.mapScale, navex == kNavexInMm ? 500000 : 1);
    EXPECT_EQ(h.sys.ex.legMapDistance[1], navex == kNavexInMm ? 50 : 13.5f);
  }
}

TEST(IpexScenario, APrinterFailingHalfWayLeavesTheList) {
  Harness h;
  loadExercise(h, kNavexInMm, kWorkedFixes);
  h.machine.printer.failAfterBytes = 400;
  h.keys("<F8><F5>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.machine.printer.abandonedJobs, 1);
  EXPECT_TRUE(h.machine.printer.finishedJobs.empty());
  EXPECT_EQ(h.rowPart(11, 17, 62), "PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN");
  EXPECT_EQ(h.row(25), kIpexSoftKeys);
  EXPECT_EQ(h.sys.run.currentFunction, MenuFunction::Ipex);
  EXPECT_EQ(h.dir.read("IPEXLST.TMP").substr(0, 18), "\"07\"\r\n\"SP\",5\r\n\"CHU");

  // With the printer back, PRINT again prints it all and removes the list.
  h.machine.printer.failAfterBytes.reset();
  h.keys("<F8><F5>");
  h.runMenusUntilScriptEnds();
  ASSERT_EQ(h.machine.printer.finishedJobs.size(), 1u);
  EXPECT_EQ(textLines(h.machine.printer.finishedJobs[0]).size(), 35u);
  EXPECT_FALSE(h.dir.exists("IPEXLST.TMP"));
}

// A data drive that is not ready counts as a printer fault: the printer
// window, then the head of the IPEX-mode menu; nothing is computed.
TEST(IpexScenario, PrintWithTheDataDriveNotReady) {
  Harness h;
  loadExercise(h, kNavexInMm, kWorkedFixes);
  h.sys.run.dataDrive = "B:";  // no folder B behind it
  h.keys("<F8><F5>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.rowPart(11, 17, 62), "PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN");
  EXPECT_FALSE(screenShows(h, "CONTINUE OR QUIT"));
  EXPECT_EQ(h.row(25), kIpexSoftKeys);
  EXPECT_EQ(h.sys.run.currentFunction, MenuFunction::Ipex);
  EXPECT_TRUE(h.machine.printer.bytes.empty());
  EXPECT_FALSE(h.dir.exists("IPEXLST.TMP"));
}

TEST(IpexScenario, MissingOrBrokenFilesOfPrint) {
  struct Case {
    const char* what;
    std::optional<std::string> ipex, navex;  // nothing: missing
    const char* window;                      // empty: none, the wait for C or Q only
  } cases[] = {
      {"IPEX file missing", std::nullopt, kNavexInMm, "IPEX07 NOT FOUND"},
      {"NAVEX file missing", kEmptyList, std::nullopt, "NAVEX07 NOT FOUND"},
      {"both missing", std::nullopt, std::nullopt, "IPEX07 NOT FOUND"},
      {"a list without its end line", "\"07\",500000,\"SP\",0\r\n\"A\", 10.00\r\n", kNavexInMm, ""},
      {"a broken NAVEX file", kEmptyList, "\"07\",500000,x\r\n", ""},
  };
  for (const Case& c : cases) {
    // The window; keys other than C and Q wait; Q goes back to the IPEX-mode
    // menu, C opens the selection of the IPEX exercises.
    for (const char* answer : {"", "xq", "c"}) {
      Harness h;
      loadExercise(h, kNavexInMm, "");
      std::remove(h.dir.file("A/NAVEX07.DTA").c_str());
      if (c.ipex) h.dir.write("A/IPEX07.DTA", *c.ipex);
      if (c.navex) h.dir.write("A/NAVEX07.DTA", *c.navex);
      h.keys(std::string("<F8><F5>") + answer);
      h.runMenusUntilScriptEnds();
      EXPECT_TRUE(h.machine.printer.bytes.empty()) << c.what;
      EXPECT_FALSE(h.dir.exists("IPEXLST.TMP")) << c.what;
      const std::string keys = answer;
      if (keys.empty()) {
        if (*c.window) {
          const std::string window = c.window;
          const int column = 40 - static_cast<int>(window.size()) / 2;
          EXPECT_EQ(h.rowPart(11, column, column + static_cast<int>(window.size()) - 1), window) << c.what;
          EXPECT_EQ(h.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]") << c.what;
        } else {
          EXPECT_FALSE(screenShows(h, "NOT FOUND")) << c.what;
          EXPECT_TRUE(screenShows(h, "CALCULATING")) << c.what;
        }
      } else if (keys == "c") {
        EXPECT_TRUE(screenShows(h, "RETRIVE IPEX FROM DRIVE")) << c.what;
      } else {
        EXPECT_EQ(h.row(25), kIpexSoftKeys) << c.what;
        EXPECT_EQ(h.sys.run.currentFunction, MenuFunction::Ipex) << c.what;
      }
    }
  }
}

TEST(IpexScenario, ChangeOpensTheStoredListInTheEditor) {
  Harness h;
  loadExercise(h, kNavexInMm, kWorkedFixes);
  h.sys.run.dataDrive = "a:";
  // The stand-in for the user: CHURCH moves to 40 mm in the editor's copy,
  // which goes back to the drive.
  h.machine.shell.edit = [&](std::string& text) { text.replace(text.find(" 20.00"), 6, " 40.00"); };
  h.keys("<F8><F4><F5>");
  h.runMenusUntilScriptEnds();
  ASSERT_EQ(h.machine.shell.editedFiles.size(), 1u);
  EXPECT_EQ(h.machine.shell.editedFiles[0], "IPEX07.DTA");
  EXPECT_EQ(h.machine.shell.editedTexts[0], kWorkedFixes);
  EXPECT_NE(h.dir.read("A/IPEX07.DTA").find("\"CHURCH\", 40.00"), std::string::npos);
  ASSERT_EQ(h.machine.printer.finishedJobs.size(), 1u);
  EXPECT_EQ(textLines(h.machine.printer.finishedJobs[0])[13], "    CHURCH                                       11.37");
  EXPECT_EQ(h.row(25), kIpexSoftKeys);

  // A list left as it was is not written again (the file stays the same one).
  struct stat before{}, after{};
  ::stat(h.dir.file("A/IPEX07.DTA").c_str(), &before);
  h.machine.shell.edit = nullptr;
  h.keys("<F4>");
  h.runMenusUntilScriptEnds();
  ::stat(h.dir.file("A/IPEX07.DTA").c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // A missing list is begun empty, and stays missing when nothing was typed.
  Harness g;
  loadExercise(g, kNavexInMm, "");
  g.keys("<F8>4");
  g.runMenusUntilScriptEnds();
  ASSERT_EQ(g.machine.shell.editedFiles.size(), 1u);
  EXPECT_EQ(g.machine.shell.editedTexts[0], "");
  EXPECT_FALSE(g.dir.exists("A/IPEX07.DTA"));
}

// Keeps the first moment a text stands on row 11, as the clock is read.
class WatchingClock : public Clock {
 public:
  WatchingClock(Harness& h, const std::string& text) : h_(h), text_(text) {}
  double secondsSinceMidnight() override {
    const double now = h_.machine.clock.secondsSinceMidnight();
    if (h_.row(11).find(text_) != std::string::npos) {
      if (!shownAt) {
        shownAt = now;
        row = h_.rowPart(11, 27, 52);
        attribute = h_.screen().attrAt(11, 30);
      }
      lastShown = now;
    }
    return now;
  }
  void sleepMs(int ms) override { h_.machine.clock.sleepMs(ms); }

  std::optional<double> shownAt;
  double lastShown = 0;
  std::string row;
  std::uint8_t attribute = 0;

 private:
  Harness& h_;
  std::string text_;
};

TEST(IpexScenario, ChangeWithoutAnEditor) {
  struct Case {
    const char* what;
    bool present, starts;
  } cases[] = {{"no editor", false, false}, {"an editor that does not start", true, false}};
  for (const Case& c : cases) {
    Harness h;
    loadExercise(h, kNavexInMm, kWorkedFixes);
    h.machine.shell.editorPresent = c.present;
    h.machine.shell.editorStarts = c.starts;
    WatchingClock clock(h, "FUNCTION NOT INSTALLED");
    System sys(Platform{h.machine.screen, h.machine.keyboard, clock, h.machine.speaker, h.machine.printer,
                        *h.machine.files, h.machine.shell});
    startUp(sys);
    sys.ex = h.sys.ex;
    sys.run.dataDrive = "A:";
    h.keys("<F8><F4>");
    test::untilScriptEnds([&] { runMenus(sys); });
    ASSERT_TRUE(clock.shownAt) << c.what;
    EXPECT_EQ(clock.row, "║ FUNCTION NOT INSTALLED ║") << c.what;
    EXPECT_EQ(clock.attribute, makeAttribute(colour(sys.settings.normalForeground) + 16,
                                             colour(sys.settings.warningBackground)))
        << c.what;
    const double shown = clock.lastShown - *clock.shownAt;
    EXPECT_GE(shown, 1.9) << c.what;
    EXPECT_LE(shown, 3.0) << c.what;
    // Then the background, and the head of the IPEX-mode menu.
    const std::string background = decodeScreenImage(h.dir.read("KVL_BKGR.BLD"), "background");
    EXPECT_EQ(h.screen().bytes(0, 160 * 23), background.substr(0, 160 * 23)) << c.what;
    EXPECT_EQ(h.row(25), kIpexSoftKeys) << c.what;
    EXPECT_EQ(h.machine.shell.editedFiles.size(), c.present ? 1u : 0u) << c.what;
  }
}

TEST(IpexScenario, IntoTheModeAndBack) {
  struct Case {
    const char* keys;
    const char* softKeys;
    ExerciseKind kind;
    MenuFunction function;
  } cases[] = {
      {"<F8>", kIpexSoftKeys, ExerciseKind::Ipex, MenuFunction::Ipex},
      {"8", kIpexSoftKeys, ExerciseKind::Ipex, MenuFunction::Ipex},
      {"<F8>0n", kIpexSoftKeys, ExerciseKind::Ipex, MenuFunction::Ipex},  // the exit question, back here
      {"<F8><F8>", "1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ",
       ExerciseKind::Navex, MenuFunction::None},
  };
  for (const Case& c : cases) {
    Harness h;
    h.keys(c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.row(25), c.softKeys) << c.keys;
    EXPECT_EQ(h.sys.run.exerciseKind, c.kind) << c.keys;
    EXPECT_EQ(h.sys.run.currentFunction, c.function) << c.keys;
  }
}


TEST(IpexScenario, TypedSavedPrintedAndTheBatchGivesTheSameText) {
  Harness h;
  loadExercise(h, kNavexInMm, "");
  h.keys("<F8><F1>CHURCH<Enter>20<Enter>SPIRE<Enter>35.5<Enter>TP<Enter>BRIDGE<Enter>37<Enter>tp<Enter>"
         "MAST<Enter>12.35<Enter>FP<Enter>Y<Enter><F5>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.dir.read("A/IPEX07.DTA"), kWorkedFixes);
  ASSERT_EQ(h.machine.printer.finishedJobs.size(), 1u);
  const std::string printout = printerBytesToText(h.machine.printer.finishedJobs[0]);

  HostOptions options;
  options.command = Command::Ipex;
  options.workDir = h.dir.path();
  options.arguments = {h.dir.file("A/IPEX07.DTA")};
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(options, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), printout);
}

}  // namespace
}  // namespace korvale
