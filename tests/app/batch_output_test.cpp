// Where `korvale plan --pdf OUT` writes: a symlink's target (the link
// stays), a pipe or the standard output directly, a regular file replaced
// whole. Texts with terminal escapes in them reach a terminal as glyphs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kExercise = "\"07\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n";

// Runs a shell command line in `dir` with korvale as $K; its exit status.
int run(const TempDir& dir, const std::string& line) {
  const std::string command = "cd '" + dir.path() + "' && K='" KORVALE_BINARY_DIR "/korvale' && " + line;
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool isPdf(const std::string& bytes) { return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos; }

TEST(PdfOutput, SymlinksPipesAndStandardOutput) {
  struct Case {
    const char* what;
    const char* setup;    // shell commands before the run
    const char* command;  // the run
    const char* pdfAt;    // where the PDF must be
    const char* check;    // a shell test that must hold afterwards
  } cases[] = {
      {"symlink to a PDF", "echo %PDF-old >target.pdf && ln -s target.pdf out.pdf",
       "$K plan --pdf out.pdf NAVEX07.DTA", "target.pdf", "[ -L out.pdf ] && [ \"$(readlink out.pdf)\" = target.pdf ]"},
      {"symlink to a file not there yet", "mkdir sub && ln -s sub/new.pdf out.pdf",
       "$K plan --pdf out.pdf NAVEX07.DTA", "sub/new.pdf", "[ -L out.pdf ]"},
      {"chain of symlinks", "echo %PDF-old >t.pdf && ln -s t.pdf l1 && ln -s l1 out.pdf",
       "$K plan --pdf out.pdf NAVEX07.DTA", "t.pdf", "[ -L out.pdf ] && [ -L l1 ]"},
      {"a FIFO", "mkfifo out.fifo && (cat out.fifo >fromfifo.pdf &)",
       "$K plan --pdf out.fifo NAVEX07.DTA && sleep 0.3", "fromfifo.pdf", "[ -p out.fifo ]"},
      {"- is standard output", "", "$K plan --pdf - NAVEX07.DTA >stdout.pdf", "stdout.pdf", "true"},
      {"standard output by name, a file", "", "$K plan --pdf /proc/self/fd/1 NAVEX07.DTA >stdout.pdf",
       "stdout.pdf", "true"},
      {"standard output by name, a pipe", "", "$K plan --pdf /proc/self/fd/1 NAVEX07.DTA | cat >piped.pdf",
       "piped.pdf", "true"},
      {"a PDF", "echo %PDF-old >out.pdf", "$K plan --pdf out.pdf NAVEX07.DTA", "out.pdf",
       "[ -f out.pdf ] && [ ! -L out.pdf ]"},
      {"an empty file", ": >out.pdf", "$K plan --pdf out.pdf NAVEX07.DTA", "out.pdf", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    ASSERT_EQ(run(dir, *c.setup ? c.setup : "true"), 0);
    EXPECT_EQ(run(dir, c.command), 0);
    EXPECT_TRUE(isPdf(dir.read(c.pdfAt))) << dir.read(c.pdfAt).substr(0, 40);
    test::expectSoundPdf(dir.file(c.pdfAt));
    EXPECT_EQ(run(dir, c.check), 0);
    // No temporary file is left anywhere in the folder.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      EXPECT_NE(e.path().filename().string().rfind(".korvale-", 0), 0u) << e.path();
  }
}

// A forgotten word makes an input the output: an output never replaces an
// input of its command, nor a file of another kind than its own, and then
// nothing at all is written.
TEST(OutputFiles, NeverAnInputNorAFileOfAnotherKind) {
  struct Case {
    const char* setup;    // shell commands before the run
    const char* command;  // the run, standard output to out.txt
    const char* named;    // the file the refusal names
  } cases[] = {
      {"true", "$K plan --pdf NAVEX07.DTA NAVEX08.DTA", "NAVEX07.DTA"},
      {"true", "$K form --pdf NAVEX08.DTA NAVEX07.DTA NAVEX08.DTA", "NAVEX08.DTA"},
      {"ln -s NAVEX07.DTA link.pdf", "$K plan --pdf link.pdf NAVEX07.DTA", "NAVEX07.DTA"},
      {"ln NAVEX07.DTA hard.pdf", "$K plan --pdf hard.pdf NAVEX07.DTA", "hard.pdf"},
      {"true", "$K plan --pdf notes.txt NAVEX07.DTA", "notes.txt"},
      {"ln -s notes.txt out.pdf", "$K plan --pdf out.pdf NAVEX07.DTA", "out.pdf"},
      {"true", "$K ipex --pdf NAVEX07.DTA IPEX07.DTA", "NAVEX07.DTA"},
      {"true", "$K mark --pdf notes.txt --answers notes.txt NAVEX07.DTA", "notes.txt"},
      // A PDF among the inputs is an input all the same.
      {"echo %PDF-1.4 >x.pdf", "$K plan --pdf x.pdf NAVEX07.DTA x.pdf", "the input x.pdf"},
      {"echo %PDF-1.4 >x.pdf && ln -s x.pdf y.pdf", "$K form --pdf y.pdf x.pdf", "the input x.pdf"},
      // An input that is a link to the output is the output all the same.
      {"echo %PDF-1.4 >x.pdf && ln -s x.pdf in.dta", "$K plan --pdf x.pdf in.dta", "the input in.dta"},
      {"echo %PDF-1.4 >x.pdf && ln -s x.pdf in.dta", "$K plan --pdf x.pdf NAVEX07.DTA in.dta", "the input in.dta"},
      {"true", "$K plan --print --printer file:NAVEX07.DTA NAVEX07.DTA", "NAVEX07.DTA"},
      {"true", "$K plan --print --printer file:notes.txt NAVEX07.DTA", "notes.txt"},
      {"true", "KORVALE_PRINTER=file:notes.txt $K plan --print NAVEX07.DTA", "notes.txt"},
      {"true", "KORVALE_PRINTER=file:notes.txt $K --dir . </dev/null", "notes.txt"},
  };
  const std::string notes = "my notes, not a printout\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    dir.write("NAVEX08.DTA", kExercise);
    dir.write("IPEX07.DTA", "\"07\",1,\"SP\",0\r\n\"CHURCH\",5\r\n\"FP\",0\r\n");
    dir.write("notes.txt", notes);
    ASSERT_EQ(run(dir, c.setup), 0);
    EXPECT_EQ(run(dir, std::string(c.command) + " >out.txt 2>err.txt"), 2);
    EXPECT_EQ(dir.read("NAVEX07.DTA"), kExercise);
    EXPECT_EQ(dir.read("NAVEX08.DTA"), kExercise);
    EXPECT_EQ(dir.read("notes.txt"), notes);
    EXPECT_EQ(dir.read("out.txt"), "");
    const std::string err = dir.read("err.txt");
    EXPECT_EQ(err.rfind("korvale: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
  }
}

// Standard output redirected onto an input (appended to, or opened for
// reading and writing, which truncates nothing) is refused before a byte is
// written, as cat refuses it, for every command and every kind of input.
TEST(OutputFiles, StandardOutputOntoAnInputIsRefused) {
  const char* commands[] = {
      "$K plan NAVEX07.DTA >>NAVEX07.DTA",
      "$K plan --pdf - NAVEX07.DTA 1<>NAVEX07.DTA",
      "$K plan --cp437 NAVEX07.DTA 1<>NAVEX07.DTA",
      "$K plan --csv NAVEX08.DTA NAVEX07.DTA 1<>NAVEX07.DTA",
      "$K form NAVEX07.DTA >>link.DTA",
      "$K mark --answers class.csv NAVEX07.DTA >>class.csv",
      "$K ipex IPEX07.DTA >>IPEX07.DTA",
      "$K ipex IPEX07.DTA >>NAVEX07.DTA",
  };
  const std::string answers = "student,leg,th,minutes,seconds\nAnna,1,90,10,0\n";
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    dir.write("NAVEX08.DTA", kExercise);
    dir.write("IPEX07.DTA", "\"07\",1,\"SP\",0\r\n\"CHURCH\",5\r\n\"FP\",0\r\n");
    dir.write("class.csv", answers);
    ASSERT_EQ(run(dir, "ln -s NAVEX07.DTA link.DTA"), 0);
    EXPECT_EQ(run(dir, std::string(command) + " 2>err.txt"), 2);
    EXPECT_EQ(dir.read("NAVEX07.DTA"), kExercise);
    EXPECT_EQ(dir.read("class.csv"), answers);
    EXPECT_EQ(dir.read("IPEX07.DTA"), "\"07\",1,\"SP\",0\r\n\"CHURCH\",5\r\n\"FP\",0\r\n");
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find("input file is output file"), std::string::npos) << err;
    EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
  }
}

// Past the file size limit (ulimit -f) every batch command reports the
// failed write with its file, in plain words, and leaves nothing half
// written: no new file, no temporary file, a printer byte stream as it was
// before the job. No command dies of SIGXFSZ.
TEST(OutputFiles, PastTheFileSizeLimitTheWriteIsReportedAndNothingIsLeft) {
  struct Case {
    const char* command;
    int limit;          // ulimit -f, blocks of 1024 bytes
    const char* named;  // what the message names
  } cases[] = {
      {"$K plan --pdf o.pdf NAVEX07.DTA", 0, "o.pdf"},
      {"$K auto --count 2 --tas 90 --into d", 0, "NAVEX#0.DTA"},
      {"$K plan NAVEX07.DTA >f", 0, "standard output"},
      {"$K plan --pdf - NAVEX07.DTA >f", 0, "standard output"},
      {"$K plan --print --dir w NAVEX07.DTA", 0, "w/PRINTOUT"},
      {"$K plan --print --printer file:x.prn NAVEX07.DTA", 0, "x.prn"},
      {"$K plan --print --printer file:old.prn NAVEX07.DTA", 1, "old.prn"},
      {"$K plan --print --printer dir:dd NAVEX07.DTA", 0, "dd"},
      {"$K init w2", 0, "SETUP1.KVL"},
  };
  const std::string oldPrinterBytes = std::string(300, 'x') + "\f\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    dir.write("old.prn", oldPrinterBytes);
    ASSERT_EQ(run(dir, "$K init w >/dev/null && mkdir dd"), 0);
    // The messages and the status go through a pipe, which has no size limit.
    ASSERT_EQ(run(dir, "( (ulimit -f " + std::to_string(c.limit) + "; " + c.command +
                           ") 2>&1; echo \"status $?\") | cat >err.txt"),
              0);
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find("status 1\n"), std::string::npos) << err;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_EQ(err.find("Error "), std::string::npos) << err;
    EXPECT_FALSE(dir.exists("o.pdf"));
    EXPECT_FALSE(dir.exists("x.prn"));
    EXPECT_EQ(dir.read("old.prn"), oldPrinterBytes);
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      EXPECT_NE(e.path().filename().string().rfind(".korvale-", 0), 0u) << e.path();
      if (e.is_regular_file() && e.path().filename() != "f") {
        EXPECT_NE(fs::file_size(e.path()), 0u) << e.path() << " left empty";
      }
    }
  }
}

// Batch messages say what failed in plain words, never a DOS error number.
TEST(OutputFiles, MessagesSayWhatHappenedInPlainWords) {
  struct Case {
    const char* command;
    const char* words;
  } cases[] = {
      {"$K plan --pdf nodir/forms.pdf NAVEX07.DTA", "nodir/forms.pdf: cannot write the PDF (No such file"},
      {"$K plan MISSING.DTA", "MISSING.DTA: No such file"},
      {"$K init NAVEX07.DTA/w", "cannot make the working directory NAVEX07.DTA/w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    EXPECT_EQ(run(dir, std::string(c.command) + " >out.txt 2>err.txt"), 1);
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    EXPECT_EQ(err.find("Error "), std::string::npos) << err;
  }
}

// The printer byte stream of file:PATH goes on after earlier printouts.
TEST(OutputFiles, PrinterBytesAppendToPrinterBytes) {
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  ASSERT_EQ(run(dir, "$K plan --print --printer file:printer.prn NAVEX07.DTA"), 0);
  const std::string first = dir.read("printer.prn");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(run(dir, "$K form --print --printer file:printer.prn NAVEX07.DTA"), 0);
  const std::string both = dir.read("printer.prn");
  EXPECT_EQ(both.substr(0, first.size()), first);
  EXPECT_GT(both.size(), first.size());
}

TEST(BatchText, EscapesInTheTextsShowAsGlyphsExceptInThePrinterBytes) {
  TempDir dir;
  // Esc c resets a terminal; the take-off time clears the screen and homes
  // the cursor. The entry screens take Esc like any other key.
  dir.write("NAVEX07.DTA", "\"\x1b" "c\",1,1,0,0,90,\"\x1b[2J\x1b[H\",5,4\r\n90,10\r\n");
  struct Case {
    const char* command;
    bool escapesKept;
  } cases[] = {
      {"$K plan NAVEX07.DTA >out", false},
      {"$K form NAVEX07.DTA >out", false},
      {"$K plan --csv NAVEX07.DTA >out", false},
      {"$K plan --cp437 NAVEX07.DTA >out", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(run(dir, c.command), 0);
    const std::string out = dir.read("out");
    EXPECT_EQ(out.find('\x1b') != std::string::npos, c.escapesKept);
    if (!c.escapesKept) {
      EXPECT_NE(out.find("\u2190c"), std::string::npos) << out;  // ←c
      for (char ch : out)
        EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 || ch == '\n' || ch == '\f') << int(ch);
    } else {
      EXPECT_NE(out.find("\x1b" "c"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace korvale
