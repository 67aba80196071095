// The batch commands through the real binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/printer_sinks.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;
using test::pdfPages;

using test::workedExampleFile;

// Runs the built korvale binary on small exercise files and compares its exit status, standard
// output, standard error and written files with fixed expectations. A test fills its own TempDir,
// passes an argument string to korvale, and judges the Outcome; where a whole printout matters,
// golden supplies the reference text from the source tree. The same reference serves text, code
// page 437 and spooled output, so a change of layout shows in several tests at once. Golden files
// are read in binary to keep their bytes as they are, and one that cannot be opened reads as
// empty, which fails the comparison with a real printout.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(KORVALE_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Outcome = test::Run;
Outcome korvale(const TempDir& dir, const std::string& args) { return test::runKorvale(dir, args); }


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
    // Status 0 alone is not enough: a stray message on standard error fails the case too.
    EXPECT_EQ(r.err, "") << c.args;
    EXPECT_EQ(r.out, golden(c.golden)) << c.args;
  }
}

// The printer bytes are turned back into text and held against the golden file of the plain text
// form, so both encodings must carry the same printout.
TEST(BatchCommands, Cp437GivesThePrinterBytes) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  Outcome r = korvale(dir, "form --cp437 NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\n    \xDD\xC4\xC4\xC4"), std::string::npos);  // ▌── of the column rule
  // 0xE2 is the lead byte of the box-drawing characters in UTF-8, so finding none shows that the
  // rules were converted and not passed through.
  EXPECT_EQ(r.out.find("\xE2"), std::string::npos);                    // no UTF-8
  EXPECT_EQ(printerBytesToText(r.out), golden("print_form_07.txt"));
}

TEST(BatchCommands, ABadFileIsNamedAndTheOthersStillPrint) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  // Three legs are announced by the third field, but the data stops two fields later.
  dir.write("NAVEX08.DTA", "\"08\",500000,3,270,20\r\n");
  dir.write("NAVEX09.DTA", "\"09\",500000,1,270,20,100,\"10:00:00\",5,4\r\nnorth,50\r\n");
  // This file parses; it is the wind of 120 kt against an airspeed of 100 kt that makes the
  // computation refuse it.
  dir.write("NAVEX10.DTA", "\"10\",500000,1,270,120,100,\"10:00:00\",5,4\r\n90,50\r\n");
  // Good files stand between the bad ones and at the end, so stopping at the first error would
  // lose a printout. The messages are expected in the order of the arguments.
  Outcome r = korvale(dir, "plan NAVEX08.DTA NAVEX07.DTA MISSING.DTA NAVEX09.DTA NAVEX10.DTA NAVEX07.DTA");
  EXPECT_EQ(r.status, 1);
  // Two printouts back to back: a failed file leaves nothing on standard output, not even part of
  // a page.
  EXPECT_EQ(r.out, golden("print_plan_07.txt") + golden("print_plan_07.txt"));
  std::istringstream lines(r.err);
  std::vector<std::string> messages;
  for (std::string line; std::getline(lines, line);) messages.push_back(line);
  // An ASSERT, because the lines below index messages and would read past its end if one were
  // missing.
  ASSERT_EQ(messages.size(), 4u) << r.err;
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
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
  // Leg 1 is 13.5 nm at 98.0 kt, which is 496 s or 08:16, so from the pass start at 10:05:00 it
  // ends at 10:13:16. Leg 2 adds 10:00. Leg 3 takes 07:05, which would give 10:30:21; its
  // procedure turn adds one minute, hence 10:31:21. The columns before leg belong to the whole
  // exercise and repeat on each row.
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
  // With --pdf the printout goes to the file alone. NAVEX07 is given twice and counts twice, which
  // makes the three pages.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(pdfPages(dir.file("forms.pdf")), 3);
}

// The words of each line, single blanks between them; empty lines left out.
std::vector<std::string> wordsByLine(const std::string& text) {
  // Spacing is dropped because pdftotext rebuilds the columns from positions on the page and need
  // not give the same number of blanks as the printout. Word order and line breaks still count.
  std::vector<std::string> lines;
  for (const std::string& line : test::linesOf(text)) {
    std::istringstream in(line);
    std::string word, words;
    while (in >> word) words += (words.empty() ? "" : " ") + word;
    if (!words.empty()) lines.push_back(words);
  }
  return lines;
}

// The text taken from the PDF is the printout, word for word, line for line.
TEST(BatchCommands, APdfReadsBackAsTheTextPrintout) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  dir.write("NAVEX##.DTA", workedExampleFile("##"));
  for (const char* command : {"plan", "form"}) {
    SCOPED_TRACE(command);
    Outcome text = korvale(dir, std::string(command) + " NAVEX07.DTA NAVEX##.DTA");
    Outcome pdf = korvale(dir, std::string(command) + " --pdf out.pdf NAVEX07.DTA NAVEX##.DTA");
    // The page count and pdftotext below need the file, so there is no point in going on without
    // it.
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(pdfPages(dir.file("out.pdf")), 2);
    std::string read;
    // With 2>&1 a complaint from pdftotext, or from the shell when the tool is not installed,
    // lands in the text read and shows up in the failed comparison.
    if (FILE* p = ::popen(("pdftotext -layout '" + dir.file("out.pdf") + "' - 2>&1").c_str(), "r")) {
      char buf[4096];
      // The buffer has no terminating null, so just the n bytes read are appended; 0 ends the loop
      // at end of file or on an error.
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) read.append(buf, n);
      ::pclose(p);
    }
    std::string printout = text.out;
    // A form feed becomes a line end on both sides, so that the last line of one page and the
    // first of the next cannot run together whichever way the break is written.
    for (char& c : printout)
      if (c == '\f') c = '\n';
    for (char& c : read)
      if (c == '\f') c = '\n';
    EXPECT_EQ(wordsByLine(read), wordsByLine(printout));
  }
}

// An ident with the characters a PDF string must escape gives a sound PDF
// whose text reads back as printed.
TEST(BatchCommands, APdfOfAnIdentWithBracketsAndBackslashes) {
  TempDir dir;
  for (const char* ident : {"\\)", "(\\", "))"}) {
    SCOPED_TRACE(ident);
    dir.write("NAVEX.DTA", workedExampleFile(ident));
    Outcome r = korvale(dir, "plan --pdf plan.pdf NAVEX.DTA");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pdfPages(dir.file("plan.pdf")), 1);
    std::string text;
    if (FILE* p = ::popen(("pdftotext -layout '" + dir.file("plan.pdf") + "' - 2>&1").c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
      ::pclose(p);
    }
    // The blanks after the ident are part of the match: an escape character that leaked into the
    // text would stand between them and the ident.
    EXPECT_NE(text.find(std::string("NAVEX ") + ident + "   "), std::string::npos) << text;
  }
}

TEST(BatchCommands, PrintGoesToThePrinterSink) {
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  // The same exercise printed twice must give two numbered files, not one overwritten. The test
  // does not make the directory out itself.
  Outcome r = korvale(dir, "plan --print --printer dir:out NAVEX07.DTA NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("out/NAVEX07-plan-0001.txt"), golden("print_plan_07.txt"));
  EXPECT_EQ(dir.read("out/NAVEX07-plan-0002.txt"), golden("print_plan_07.txt"));

  // A printer that is not ready is a failure of the file being printed, so the status is 1 and the
  // message names that file.
  Outcome none = korvale(dir, "plan --print --printer none NAVEX07.DTA");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err.rfind("korvale: NAVEX07.DTA: printer not ready", 0), 0u) << none.err;

  // --print and --pdf each choose where the output goes; giving both is a usage error, status 2.
  Outcome two = korvale(dir, "plan --print --pdf x.pdf NAVEX07.DTA");
  EXPECT_EQ(two.status, 2);
}

// --print names on standard error, for each file, the printout it made.
TEST(BatchCommands, PrintNamesEachPrintoutItMade) {
  TempDir dir;
  ::mkdir(dir.file("A").c_str(), 0755);
  dir.write("A/NAVEX07.DTA", workedExampleFile("07"));
  dir.write("A/IPEX07.DTA", "\"07\",500000,\"SP\",0\r\n\"CHURCH\", 20.00\r\n\"FP\",0\r\n");
  // The cases share one directory and depend on their order: the first uses plan numbers 0001 and
  // 0002 in out, so the last one gets 0003. The ipex printout in between starts at 0001, as its
  // name differs.
  const struct {
    const char* args;
    const char* said;  // standard error, one line a file
    const char* then;  // what the rest of standard error begins with
  } cases[] = {
      {"plan --print --printer dir:out A/NAVEX07.DTA A/NAVEX07.DTA",
       "korvale: A/NAVEX07.DTA: written to out/NAVEX07-plan-0001.txt\n"
       "korvale: A/NAVEX07.DTA: written to out/NAVEX07-plan-0002.txt\n", ""},
      {"form --print --printer pdf:pdfs A/NAVEX07.DTA",
       "korvale: A/NAVEX07.DTA: written to pdfs/NAVEX07-form-0001.pdf\n", ""},
      {"ipex --print --printer dir:out A/IPEX07.DTA",
       "korvale: A/IPEX07.DTA: written to out/IPEX07-ipex-0001.txt\n", ""},
      {"plan --print --printer file:printer.prn A/NAVEX07.DTA",
       "korvale: A/NAVEX07.DTA: appended to printer.prn\n", ""},
      {"plan --print --printer dir:out A/NAVEX07.DTA MISSING.DTA",
       "korvale: A/NAVEX07.DTA: written to out/NAVEX07-plan-0003.txt\n", "korvale: MISSING.DTA: "},
  };
  for (const auto& c : cases) {
    Outcome r = korvale(dir, c.args);
    const std::string said = c.said, then = c.then;
    EXPECT_EQ(r.err.substr(0, said.size()), said) << c.args;
    // substr throws when its start lies beyond the end; the min turns a message that is too short
    // into failed expectations instead of an exception.
    const std::string rest = r.err.substr(std::min(said.size(), r.err.size()));
    EXPECT_EQ(rest.substr(0, then.size()), then) << c.args;
    // Any text begins with an empty one, so the prefix check above proves nothing when then is
    // empty. This line catches extra output in that case.
    EXPECT_EQ(rest.empty(), then.empty()) << c.args << ": " << rest;
    EXPECT_EQ(r.out, "") << c.args;
  }
  EXPECT_TRUE(dir.exists("pdfs/NAVEX07-form-0001.pdf"));
  EXPECT_TRUE(dir.exists("out/IPEX07-ipex-0001.txt"));
}

// The fixes of the golden answer sheet on the worked example.
const std::string kWorkedFixList =
    "\"07\",500000,\"SP\",0\r\n\"CHURCH\", 20.00\r\n\"SPIRE\", 35.50\r\n\"TP\",0\r\n"
    "\"RAILWAY BRIDGE\", 37.00\r\n\"WINDMILL ON THE HILL NORTH OF THE OLD RAILWAY STATION\", 70.00\r\n"
    "\"TP\",0\r\n\"MAST\", 12.35\r\n\"FP\",0\r\n";

// One fix list goes through each output of ipex: text, printer bytes, PDF and spooled file. The
// NAVEX exercise with the same ident must lie beside it.
TEST(BatchCommands, IpexWritesTheAnswerSheets) {
  TempDir dir;
  ::mkdir(dir.file("A").c_str(), 0755);
  dir.write("A/IPEX07.DTA", kWorkedFixList);
  dir.write("A/navex07.dta", workedExampleFile("07"));  // found in either case
  Outcome text = korvale(dir, "ipex A/IPEX07.DTA A/IPEX07.DTA");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, golden("ipex_sheet_07.txt") + golden("ipex_sheet_07.txt"));

  Outcome raw = korvale(dir, "ipex --cp437 A/IPEX07.DTA");
  EXPECT_EQ(raw.status, 0) << raw.err;
  // The raw sheet opens with a doubled carriage return, which the conversion to text below would
  // not show.
  EXPECT_EQ(raw.out.substr(0, 5), "\r\r\n\r\n");
  EXPECT_EQ(printerBytesToText(raw.out), golden("ipex_sheet_07.txt"));

  Outcome pdf = korvale(dir, "ipex --pdf sheets.pdf A/IPEX07.DTA A/IPEX07.DTA");
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdfPages(dir.file("sheets.pdf")), 2);

  Outcome printed = korvale(dir, "ipex --print --printer dir:out A/IPEX07.DTA");
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(dir.read("out/IPEX07-ipex-0001.txt"), golden("ipex_sheet_07.txt"));

  // The page settings of the working directory: pages of 30 lines fed line
  // by line; the seventh entry finds the page full.
  ::mkdir(dir.file("work").c_str(), 0755);
  dir.write("work/SETUP1.KVL", "7\r\n0\r\n0\r\n0\r\n0\r\n7\r\n15\r\n15\r\n1\r\n4\r\n");
  dir.write("work/SETUP2.KVL", "T\r\n30\r\n0\r\nM\r\n");
  // The directory work holds only the two settings files, so A/IPEX07.DTA is found from where the
  // program was started and not from the --dir directory.
  Outcome paged = korvale(dir, "--dir work ipex A/IPEX07.DTA");
  EXPECT_EQ(paged.status, 0) << paged.err;
  // After the rule under TP 2 come the blank lines that feed to the next page. MAST, the seventh
  // entry after SP, then starts it.
  EXPECT_NE(paged.out.find("** TP  2  **                                 23.16\n    " + std::string(71, '-') +
                           "\n\n\n\n\n\n\n\n    MAST "),
            std::string::npos)
      << paged.out;
}

TEST(BatchCommands, IpexNamesWhatIsMissing) {
  TempDir dir;
  dir.write("IPEX07.DTA", kWorkedFixList);
  // NAVEX08.DTA is good and present, so the missing "FP" line is the only thing wrong here.
  dir.write("IPEX08.DTA", "\"08\",500000,\"SP\",0\r\n\"A\", 10.00\r\n");
  dir.write("NAVEX08.DTA", workedExampleFile("08"));
  dir.write("IPEX09.DTA", "\"09\",500000,\"SP\",0\r\n\"FP\",0\r\n");
  // When the fault is in the exercise beside the list, the message names both files, the fix list
  // first.
  dir.write("NAVEX09.DTA", "\"09\",500000,1,270,20,100,\"10:00:00\",5,4\r\nnorth,50\r\n");
  dir.write("IPEX10.DTA", "");
  dir.write("IPEX11.DTA", kWorkedFixList);  // belongs to NAVEX07, which is not there
  Outcome r = korvale(dir, "ipex IPEX07.DTA IPEX08.DTA IPEX09.DTA IPEX10.DTA MISSING.DTA IPEX11.DTA");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::istringstream lines(r.err);
  std::vector<std::string> messages;
  for (std::string line; std::getline(lines, line);) messages.push_back(line);
  // Six files, six failures, one line for each in the order of the arguments.
  ASSERT_EQ(messages.size(), 6u) << r.err;
  EXPECT_EQ(messages[0], "korvale: IPEX07.DTA: no NAVEX07.DTA beside it");
  EXPECT_EQ(messages[1], "korvale: IPEX08.DTA: the fix list ends without its end line \"FP\",0");
  EXPECT_EQ(messages[2], "korvale: IPEX09.DTA: NAVEX09.DTA: no number where a true track belongs");
  EXPECT_EQ(messages[3], "korvale: IPEX10.DTA: the file ends before its ident (not an IPEX exercise file?)");
  EXPECT_EQ(messages[4], "korvale: MISSING.DTA: No such file or directory");
  // The exercise is looked for by the ident inside the list, "07", and not by the 11 in the file
  // name.
  EXPECT_EQ(messages[5], "korvale: IPEX11.DTA: no NAVEX07.DTA beside it");

  EXPECT_EQ(korvale(dir, "ipex").status, 2);
  EXPECT_EQ(korvale(dir, "ipex --csv IPEX07.DTA").status, 2);
}


// /proc/kmsg is a "regular file" of size 0 whose reads wait for the next
// kernel message (EAGAIN without waiting): both readers of the batch
// commands refuse it at once instead of trying again without end. The test
// reads the kernel's messages waiting there, so it runs only where the file
// can be opened (as root).
TEST(BatchCommands, AFileThatNeverEndsIsRefusedAtOnce) {
  // The probe only opens the file and reads nothing, so it takes no kernel messages and cannot
  // block.
  const int probe = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
  if (probe < 0) GTEST_SKIP() << "/proc/kmsg cannot be opened here";
  ::close(probe);
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  // One run for each reader: the first takes /proc/kmsg as an exercise file, the second as the
  // answers file.
  for (const char* args : {"plan /proc/kmsg", "mark --answers /proc/kmsg NAVEX07.DTA"}) {
    const auto start = std::chrono::steady_clock::now();
    // Run through timeout so that a program that hangs is killed after 20 s and the test ends as a
    // failure instead of waiting forever.
    const std::string command = "cd '" + dir.path() + "' && timeout -s KILL 20 '" KORVALE_BINARY_DIR "/korvale' " +
                                args + " >/dev/null 2>stderr.txt";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit; otherwise -1 stands in, which matches
    // no expected status.
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", dir.read("stderr.txt")};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << args;
    // Well below the 20 s of the timeout, so a run that had to be killed fails here too.
    EXPECT_LT(seconds, 5.0) << args;
    EXPECT_NE(r.err.find("/proc/kmsg: "), std::string::npos) << args << ": " << r.err;
    EXPECT_NE(r.err.find("gives no bytes without waiting"), std::string::npos) << args << ": " << r.err;
  }
}

}  // namespace
}  // namespace korvale
