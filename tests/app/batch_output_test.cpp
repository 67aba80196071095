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
      {"symlink to a file", "echo old >target.pdf && ln -s target.pdf out.pdf",
       "$K plan --pdf out.pdf NAVEX07.DTA", "target.pdf", "[ -L out.pdf ] && [ \"$(readlink out.pdf)\" = target.pdf ]"},
      {"symlink to a file not there yet", "mkdir sub && ln -s sub/new.pdf out.pdf",
       "$K plan --pdf out.pdf NAVEX07.DTA", "sub/new.pdf", "[ -L out.pdf ]"},
      {"chain of symlinks", "echo old >t.pdf && ln -s t.pdf l1 && ln -s l1 out.pdf",
       "$K plan --pdf out.pdf NAVEX07.DTA", "t.pdf", "[ -L out.pdf ] && [ -L l1 ]"},
      {"a FIFO", "mkfifo out.fifo && (cat out.fifo >fromfifo.pdf &)",
       "$K plan --pdf out.fifo NAVEX07.DTA && sleep 0.3", "fromfifo.pdf", "[ -p out.fifo ]"},
      {"- is standard output", "", "$K plan --pdf - NAVEX07.DTA >stdout.pdf", "stdout.pdf", "true"},
      {"standard output by name, a file", "", "$K plan --pdf /proc/self/fd/1 NAVEX07.DTA >stdout.pdf",
       "stdout.pdf", "true"},
      {"standard output by name, a pipe", "", "$K plan --pdf /proc/self/fd/1 NAVEX07.DTA | cat >piped.pdf",
       "piped.pdf", "true"},
      {"a regular file", "echo old >out.pdf", "$K plan --pdf out.pdf NAVEX07.DTA", "out.pdf",
       "[ -f out.pdf ] && [ ! -L out.pdf ]"},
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
