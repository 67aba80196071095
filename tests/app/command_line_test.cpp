// The command line through the real binary: what each form prints and its
// exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

using Outcome = test::Run;
// Runs the korvale binary with many command lines and checks the exit status and the beginning of
// each output stream, the names of spooled files, and the text of --version. The first three tests
// are tables: each row gets a new TempDir with a good NAVEX07.DTA, so no row sees files left by
// another. A command line refused as wrong is expected to give kExitUsage, while one that is well
// formed but cannot be carried out gives kExitFailure. Most expectations are prefixes, which
// leaves the rest of a message free to change.
Outcome korvale(const TempDir& dir, const std::string& args) { return test::runKorvale(dir, args); }

const std::string kExercise = test::workedExampleFile("07");

TEST(CommandLineBinary, EachFormHasItsExitStatus) {
  // Options are judged before files: the ipex row with printer bogus names an IPEX07.DTA that is
  // not in the directory, yet the printer is what gets reported. The printer none is a known one,
  // so with --print it passes as an option and fails only when printing, with kExitFailure; bogus
  // is unknown and gives kExitUsage.
  const struct {
    const char* args;
    int status;
    const char* out;  // what standard output begins with
    const char* err;  // what standard error begins with
  } cases[] = {
      {"--help", kExitOk, "korvale: VFR navigation exercises", ""},
      {"-h", kExitOk, "korvale: VFR navigation exercises", ""},
      {"plan --help", kExitOk, "Usage: korvale plan [--csv | --cp437", ""},
      {"-V", kExitOk, "korvale " KORVALE_PROJECT_VERSION "\n", ""},
      {"--version", kExitOk, "korvale " KORVALE_PROJECT_VERSION "\n", ""},
      {"init work", kExitOk, "wrote work/SETUP1.KVL", ""},
      {"plan NAVEX07.DTA", kExitOk, "\n*", ""},
      {"plan --csv -- NAVEX07.DTA", kExitOk, "file,ident,", ""},
      {"init w --printer none", kExitUsage, "", "korvale: --printer is not an option of korvale init"},
      {"--printer bogus", kExitUsage, "", "korvale: --printer: unknown printer 'bogus'"},
      {"plan --print --printer bogus NAVEX07.DTA", kExitUsage, "", "korvale: --printer: unknown printer 'bogus'"},
      {"plan --printer=none NAVEX07.DTA", kExitUsage, "", "korvale: --printer goes with --print"},
      {"form --csv NAVEX07.DTA", kExitUsage, "", "korvale: --csv is not an option of korvale form"},
      {"plan --csv --cp437 NAVEX07.DTA", kExitUsage, "", "korvale: choose one of --csv and --cp437"},
      {"plan", kExitUsage, "", "korvale: plan needs at least one FILE"},
      {"bogus", kExitUsage, "", "korvale: unknown command bogus (korvale --help lists the commands)"},
      {"--bogus", kExitUsage, "", "korvale: unknown option --bogus"},
      {"mark NAVEX07.DTA", kExitUsage, "", "korvale: mark needs --answers CSV"},
      {"ipex --print --printer bogus IPEX07.DTA", kExitUsage, "", "korvale: --printer: unknown printer 'bogus'"},
      {"mark --answers MISSING.csv NAVEX07.DTA", kExitFailure, "", "korvale: MISSING.csv: "},
      {"ipex MISSING.DTA", kExitFailure, "", "korvale: MISSING.DTA: "},
      {"mark -h", kExitOk, "Usage: korvale mark [--csv | --cp437 | --print | --pdf OUT] [--printer SPEC]\n", ""},
      {"plan MISSING.DTA", kExitFailure, "", "korvale: MISSING.DTA: "},
      {"plan --print --printer none NAVEX07.DTA", kExitFailure, "", "korvale: NAVEX07.DTA: printer not ready"},
      {"plan --pdf nowhere/x.pdf NAVEX07.DTA", kExitFailure, "", "korvale: nowhere/x.pdf: cannot write the PDF"},
      {"--dir missing", kExitFailure, "", "korvale: the working directory missing does not exist"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    Outcome r = korvale(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    const std::string out = c.out, err = c.err;
    EXPECT_EQ(r.out.substr(0, out.size()), out) << c.args;
    // An empty expectation is a prefix of anything, so the row must also agree on whether the
    // stream is empty. Thus "" in the table means no output at all.
    EXPECT_EQ(r.out.empty(), out.empty()) << c.args << ": " << r.out;
    EXPECT_EQ(r.err.substr(0, err.size()), err) << c.args;
    EXPECT_EQ(r.err.empty(), err.empty()) << c.args << ": " << r.err;
    // Bears on the row "init w --printer none": the command must be refused before init creates
    // its directory.
    EXPECT_FALSE(c.status == kExitUsage && dir.exists("w")) << c.args << ": a refused command did something";
  }
}

// Mistakes a new user makes, each named for what it is.
TEST(CommandLineBinary, MistakesAreNamed) {
  const struct {
    const char* args;
    int status;
    const char* err;  // what standard error begins with
  } cases[] = {
      {"--dir missing plan NAVEX07.DTA", kExitFailure, "korvale: the working directory missing does not exist"},
      {"form --dir=missing NAVEX07.DTA", kExitFailure, "korvale: the working directory missing does not exist"},
      {"ipex --dir missing IPEX07.DTA", kExitFailure, "korvale: the working directory missing does not exist"},
      {"--dir /proc/kmsg plan NAVEX07.DTA", kExitFailure, "korvale: the working directory /proc/kmsg is not a folder\n"},
      {"--dir NAVEX07.DTA form NAVEX07.DTA", kExitFailure,
       "korvale: the working directory NAVEX07.DTA is not a folder\n"},
      {"plot NAVEX07.DTA", kExitUsage, "korvale: unknown command plot (korvale --help lists the commands)"},
      {"plan IPEX07.DTA", kExitFailure, "korvale: IPEX07.DTA is a fix list (korvale ipex prints it)\n"},
      {"form IPEX07.DTA", kExitFailure, "korvale: IPEX07.DTA is a fix list (korvale ipex prints it)\n"},
      {"mark --answers a.csv IPEX07.DTA", kExitFailure,
       "korvale: IPEX07.DTA is a fix list (korvale ipex prints it)\n"},
      {"ipex NAVEX07.DTA", kExitFailure, "korvale: NAVEX07.DTA is a NAVEX exercise (korvale plan prints it)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    dir.write("IPEX07.DTA", "\"07\",500000,\"SP\",0\r\n\"CHURCH\", 12.35\r\n\"TP\",0\r\n\"FP\",0\r\n");
    Outcome r = korvale(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << c.args << ": " << r.err;
  }
}

TEST(CommandLineBinary, PrintedFilesAreNamedByExerciseAndKind) {
  // A spooled file is named by exercise, command and a four-digit number, which is 0001 in each
  // row because the directory is new. The last row gives no --printer and so shows the default,
  // PDF files in PRINTOUT.
  const struct {
    const char* args;
    const char* file;
  } cases[] = {
      {"plan --print --printer dir:out NAVEX07.DTA", "out/NAVEX07-plan-0001.txt"},
      {"form --print --printer=dir:out NAVEX07.DTA", "out/NAVEX07-form-0001.txt"},
      {"plan --print --dir . NAVEX07.DTA", "PRINTOUT/NAVEX07-plan-0001.pdf"},  // the default printer
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    Outcome r = korvale(dir, c.args);
    EXPECT_EQ(r.status, kExitOk) << c.args << "\n" << r.err;
    EXPECT_TRUE(dir.exists(c.file)) << c.args;
    // Only the PDF row has a structure to check; for the text files it is enough here that they
    // exist.
    if (std::string(c.file).ends_with(".pdf")) test::expectSoundPdf(dir.file(c.file));
  }
}

// Reads LICENSE from the source tree at run time, so the test follows an edit of that file. If it
// cannot be opened the text is empty, and the size check in the test below stops before indexing.
std::vector<std::string> licenceLines() {
  std::ifstream in(KORVALE_SOURCE_DIR "/LICENSE");
  std::stringstream text;
  text << in.rdbuf();
  return test::linesOf(text.str());
}

// --version in the GNU form, its copyright line the one of LICENSE.
TEST(CommandLineBinary, VersionTellsCopyrightAndLicence) {
  TempDir dir;
  Outcome r = korvale(dir, "--version");
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::vector<std::string> lines = test::linesOf(r.out);
  const std::vector<std::string> licence = licenceLines();
  // The sizes are asserted, not merely expected, since the checks after them index both vectors.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  ASSERT_GE(licence.size(), 3u);
  EXPECT_EQ(lines[0], "korvale " KORVALE_PROJECT_VERSION);
  std::string copyright = licence[2];
  ASSERT_EQ(copyright.rfind("Copyright (c) ", 0), 0u) << copyright;
  EXPECT_EQ(lines[1], "Copyright (C) " + copyright.substr(14));
  // Ties the licence named by the program to the file: replacing LICENSE with another licence
  // fails here even if the --version text stays the same.
  ASSERT_EQ(licence[0], "MIT License");
  // The address after the scheme is left open; only the licence name and the form of the line are
  // fixed.
  EXPECT_EQ(lines[2].rfind("License MIT: <https://", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "This is free software: you are free to change and redistribute it.");
  EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
}

}  // namespace
}  // namespace korvale
