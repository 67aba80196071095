// The batch commands through the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/host/printer_sinks.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;
using test::pdfPages;

// The worked example: TAS 100, wind 270/20, 1:500000, legs 360/50, 90/74, 200/40.
std::string workedExampleFile(const std::string& ident) {
  return "\"" + ident + "\",500000,3,270,20,100,\"10:00:00\",5,4\r\n360,50\r\n90,74\r\n200,40\r\n";
}

std::string golden(const std::string& name) {
  std::ifstream in(std::string(KORVALE_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs korvale with `args` (words without quotes or blanks) in `dir`.
Outcome korvale(const TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.path() + "' && env -u KORVALE_PRINTER '" KORVALE_BINARY_DIR
                              "/korvale' " + args + " >stdout.txt 2>stderr.txt";
  Outcome r;
  int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.read("stdout.txt");
  r.err = dir.read("stderr.txt");
  return r;
}


TEST(BatchCommands, PrintoutsAreTheGoldenPrintouts) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  dir.write("NAVEX##.DTA", workedExampleFile("##"));
  const struct {
    const char* args;
    const char* golden;
  } cases[] = {
      {"plan NAVEX07.DTA", "print_plan_07.txt"},
      {"form NAVEX07.DTA", "print_form_07.txt"},
      {"form NAVEX##.DTA", "print_form_hash.txt"},
  };
  for (const auto& c : cases) {
    Outcome r = korvale(dir, c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.args;
    EXPECT_EQ(r.out, golden(c.golden)) << c.args;
  }
}

TEST(BatchCommands, Cp437GivesThePrinterBytes) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  Outcome r = korvale(dir, "form --cp437 NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\n    \xDD\xC4\xC4\xC4"), std::string::npos);  // ▌── of the column rule
  EXPECT_EQ(r.out.find("\xE2"), std::string::npos);                    // no UTF-8
  EXPECT_EQ(printerBytesToText(r.out), golden("print_form_07.txt"));
}

TEST(BatchCommands, ABadFileIsNamedAndTheOthersStillPrint) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  dir.write("NAVEX08.DTA", "\"08\",500000,3,270,20\r\n");
  dir.write("NAVEX09.DTA", "\"09\",500000,1,270,20,100,\"10:00:00\",5,4\r\nnorth,50\r\n");
  dir.write("NAVEX10.DTA", "\"10\",500000,1,270,120,100,\"10:00:00\",5,4\r\n90,50\r\n");
  Outcome r = korvale(dir, "plan NAVEX08.DTA NAVEX07.DTA MISSING.DTA NAVEX09.DTA NAVEX10.DTA NAVEX07.DTA");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, golden("print_plan_07.txt") + golden("print_plan_07.txt"));
  std::istringstream lines(r.err);
  std::vector<std::string> messages;
  for (std::string line; std::getline(lines, line);) messages.push_back(line);
  ASSERT_EQ(messages.size(), 4u) << r.err;
  EXPECT_EQ(messages[0].rfind("korvale: NAVEX08.DTA: the file ends before", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1], "korvale: MISSING.DTA: No such file or directory");
  EXPECT_EQ(messages[2], "korvale: NAVEX09.DTA: no number where a true track belongs");
  EXPECT_EQ(messages[3].rfind("korvale: NAVEX10.DTA: the exercise cannot be computed: ", 0), 0u) << messages[3];
}

TEST(BatchCommands, CsvHasOneRowALeg) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  Outcome r = korvale(dir, "plan --csv NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "file,ident,wind_from_deg,wind_kts,tas_kts,take_off_time,pass_start_time,total_distance_nm,"
            "landing_time,leg,tt_deg,distance_nm,th_deg,gs_kts,leg_time_mmss,leg_time_s,procedure_turn,"
            "schedule_time\n"
            "NAVEX07.DTA,07,270,20,100,10:00:00,10:05:00,44.3,10:36:00,1,360,13.5,348,98.0,08:16,496,0,10:13:16\n"
            "NAVEX07.DTA,07,270,20,100,10:00:00,10:05:00,44.3,10:36:00,2,090,20.0,090,120.0,10:00,600,0,10:23:16\n"
            "NAVEX07.DTA,07,270,20,100,10:00:00,10:05:00,44.3,10:36:00,3,200,10.8,211,91.4,07:05,425,1,10:31:21\n");
}

TEST(BatchCommands, OnePdfForAllFilesAPagePerFormFeed) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  dir.write("NAVEX##.DTA", workedExampleFile("##"));
  Outcome r = korvale(dir, "form --pdf forms.pdf NAVEX07.DTA NAVEX##.DTA NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(pdfPages(dir.file("forms.pdf")), 3);
}

TEST(BatchCommands, PrintGoesToThePrinterSink) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  Outcome r = korvale(dir, "plan --print --printer dir:out NAVEX07.DTA NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("out/NAVEX07-plan-0001.txt"), golden("print_plan_07.txt"));
  EXPECT_EQ(dir.read("out/NAVEX07-plan-0002.txt"), golden("print_plan_07.txt"));

  Outcome none = korvale(dir, "plan --print --printer none NAVEX07.DTA");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err.rfind("korvale: NAVEX07.DTA: printer not ready", 0), 0u) << none.err;

  Outcome two = korvale(dir, "plan --print --pdf x.pdf NAVEX07.DTA");
  EXPECT_EQ(two.status, 2);
}

}  // namespace
}  // namespace korvale
