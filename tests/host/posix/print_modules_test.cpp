// The printing modules through the real binary: which libraries each kind of
// run maps, and the PDF printout's font.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

const std::string kExercise = test::workedExampleFile("07");

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs `env ENVIRONMENT korvale ARGS` in `dir`; standard output is dropped.
Outcome korvale(const TempDir& dir, const std::string& environment, const std::string& args) {
  const std::string command = "cd '" + dir.path() + "' && env -u KORVALE_PRINTER " + environment + " '" +
                              KORVALE_BINARY_DIR "/korvale' " + args + " >/dev/null 2>stderr.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("stderr.txt")};
}

std::string firstLine(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[1024];
    if (std::fgets(buf, sizeof buf, p)) out = buf;
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The libraries the loader opened, as LD_DEBUG=files tells them (its lines
// go to stderr, so an `err` holds them).
bool mapped(const std::string& err, const std::string& library) {
  return err.find("file=" + library) != std::string::npos;
}

// With the font where its package puts it, not even a PDF maps fontconfig
// or a module: the writer is in the program.
TEST(PrintModules, TheTextPathsNeverMapCairoNorTheFontStackNorCups) {
  if (::access(KORVALE_PACKAGED_FONT, R_OK) != 0) GTEST_SKIP() << KORVALE_PACKAGED_FONT << " is not installed";
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  const char* const cases[] = {
      "--version",
      "plan NAVEX07.DTA",
      "form --cp437 NAVEX07.DTA",
      "plan --print --printer dir:out NAVEX07.DTA",
      "plan --pdf plan.pdf NAVEX07.DTA",
      "form --print --printer pdf:out NAVEX07.DTA",
  };
  for (const char* args : cases) {
    Outcome r = korvale(dir, "-u KORVALE_FONT -u FONTCONFIG_FILE LD_DEBUG=files", args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_FALSE(mapped(r.err, "libcairo.so")) << args;  // the PDF is written without it
    EXPECT_FALSE(mapped(r.err, "libfontconfig.so")) << args;
    EXPECT_FALSE(mapped(r.err, "libfreetype.so")) << args;
    EXPECT_FALSE(mapped(r.err, "libcups.so")) << args;
    EXPECT_FALSE(mapped(r.err, "/proc/self/fd/")) << args;  // no module at all
  }
  EXPECT_EQ(test::pdfPages(dir.file("plan.pdf")), 1);
  test::expectSoundPdf(dir.file("out/NAVEX07-form-0001.pdf"));
  // Nor does the program link them.
  const std::string libraries = firstLine("ldd '" KORVALE_BINARY_DIR "/korvale' | grep -cE 'cairo|fontconfig|cups'");
  EXPECT_EQ(libraries, "0");
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// fontconfig is started once per process, and not at all for a font the
// program is given (KORVALE_FONT, or korvale.ttf beside the program). A
// broken configuration shows when it starts: it says so on standard error.
TEST(PrintModules, FontconfigStartsOnceAndOnlyWhenNoFontIsNamed) {
  const std::string mono = firstLine("fc-match -f '%{file}' 'DejaVu Sans Mono:spacing=mono'");
  if (mono.find("DejaVuSansMono") == std::string::npos) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  dir.write("broken.conf", "<fontconfig><dir>/nowhere</dir><broken");
  const std::string broken = "FONTCONFIG_FILE='" + dir.file("broken.conf") + "'";
  const std::string complaint = "Cannot load config file";

  Outcome three = korvale(dir, "-u KORVALE_FONT " + broken,
                          "plan --print --printer pdf:out NAVEX07.DTA NAVEX07.DTA NAVEX07.DTA");
  EXPECT_EQ(count(three.err, complaint), 1u) << three.err;

  Outcome named = korvale(dir, broken + " KORVALE_FONT='" + mono + "'", "plan --pdf named.pdf NAVEX07.DTA");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(test::pdfPages(dir.file("named.pdf")), 1);

  // A copy of the program with its module and a font beside it.
  std::filesystem::create_directory(dir.file("bin"));
  for (const char* file : {"korvale", "korvale-fontconfig.so"})
    std::filesystem::copy_file(KORVALE_BINARY_DIR "/" + std::string(file), dir.file("bin/" + std::string(file)));
  std::filesystem::copy_file(mono, dir.file("bin/korvale.ttf"));
  const std::string command = "cd '" + dir.path() + "' && env -u KORVALE_PRINTER -u KORVALE_FONT " + broken +
                              " bin/korvale plan --pdf beside.pdf NAVEX07.DTA >/dev/null 2>stderr.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("stderr.txt"), "");
  EXPECT_EQ(test::pdfPages(dir.file("beside.pdf")), 1);

  // A named file that is no font is a printer fault that names it.
  dir.write("not-a-font.ttf", "plain text");
  Outcome bad = korvale(dir, "KORVALE_FONT=not-a-font.ttf", "plan --pdf bad.pdf NAVEX07.DTA");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("not-a-font.ttf: the file is not a TrueType font"), std::string::npos) << bad.err;
  EXPECT_FALSE(dir.exists("bad.pdf"));
}

// A font file that never ends, or never begins, is refused at once, as the
// other inputs are: a FIFO nobody writes, /proc/kmsg, endless devices, a
// folder, a file larger than any font.
TEST(PrintModules, AFontThatIsNoFileIsRefusedAtOnce) {
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  ASSERT_EQ(::mkfifo(dir.file("font.fifo").c_str(), 0600), 0);
  {
    std::FILE* huge = std::fopen(dir.file("huge.ttf").c_str(), "w");
    ASSERT_NE(huge, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(huge), (std::int64_t{64} << 20) + 1), 0);
    std::fclose(huge);
  }
  const struct {
    std::string font;
    const char* why;
  } cases[] = {
      {dir.file("font.fifo"), "a FIFO, device or socket, not a file"},
      {"/dev/zero", "a FIFO, device or socket, not a file"},
      {"/dev/urandom", "a FIFO, device or socket, not a file"},
      {"/proc/kmsg", ""},  // gives no bytes without waiting, or may not be opened
      {dir.path(), "a folder, not a file"},
      {dir.file("huge.ttf"), "67108865 bytes or more, larger than the 67108864 bytes"},
  };
  for (const auto& c : cases) {
    for (const char* args : {"plan --pdf plan.pdf NAVEX07.DTA", "plan --print --printer pdf:out NAVEX07.DTA"}) {
      SCOPED_TRACE(c.font + ": " + args);
      const auto start = std::chrono::steady_clock::now();
      Outcome r = korvale(dir, "KORVALE_FONT='" + c.font + "' timeout 20", args);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("PDF printout"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.font + ": " + c.why), std::string::npos) << r.err;
      // The refusal itself takes well under 10 ms (bench/printing.sh);
      // here only that nothing waited, on a machine that may be busy.
      EXPECT_LT(took.count(), 2000) << "waited for the font";
      EXPECT_FALSE(dir.exists("plan.pdf"));
    }
  }
}

// One C++ runtime in the process: the modules load the program's (the shared
// one), or none when the program carries it.
TEST(PrintModules, TheModulesUseTheProgramsCxxRuntime) {
  const std::string countRuntimes = " | grep -c 'libstdc++'";
  const std::string program = firstLine("ldd '" KORVALE_BINARY_DIR "/korvale'" + countRuntimes);
  for (const std::string module : {"korvale-fontconfig.so", "korvale-cups.so"})
    EXPECT_EQ(firstLine("ldd '" KORVALE_BINARY_DIR "/" + module + "'" + countRuntimes), program) << module;
}

// A fontconfig configuration that knows only the fonts in `fontDir`.
std::string fontEnvironment(const TempDir& dir, const std::string& fontDir) {
  dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>" +
                              fontDir + "</dir>\n<cachedir>" + dir.file("fontcache") + "</cachedir>\n</fontconfig>\n");
  return "FONTCONFIG_FILE='" + dir.file("fonts.conf") + "'";
}

TEST(PrintModules, APdfNeedsAMonospacedFontWithTheBoxCharacters) {
  const std::string mono = firstLine("fc-match -f '%{file}' 'DejaVu Sans Mono:spacing=mono'");
  const std::string proportional = firstLine("fc-match -f '%{file}' 'DejaVu Sans'");
  if (mono.find("DejaVuSansMono") == std::string::npos || proportional.find("DejaVuSans.") == std::string::npos)
    GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu-core) are not installed";
  const struct {
    const char* what;
    std::string font;  // the only font fontconfig knows; empty: none
    bool works;
  } cases[] = {
      {"no font at all", "", false},
      {"a proportional font with the box characters", proportional, false},
      {"the monospaced font", mono, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("NAVEX07.DTA", kExercise);
    std::filesystem::create_directory(dir.file("fonts"));
    if (!c.font.empty()) std::filesystem::create_symlink(c.font, dir.file("fonts/font.ttf"));
    const std::string env = fontEnvironment(dir, dir.file("fonts"));

    Outcome pdf = korvale(dir, env, "form --pdf form.pdf NAVEX07.DTA");
    Outcome printer = korvale(dir, env, "form --print --printer pdf:out NAVEX07.DTA");
    if (c.works) {
      EXPECT_EQ(pdf.status, 0) << c.what << "\n" << pdf.err;
      EXPECT_EQ(test::pdfPages(dir.file("form.pdf")), 1) << c.what;
      EXPECT_EQ(printer.status, 0) << c.what << "\n" << printer.err;
      test::expectSoundPdf(dir.file("out/NAVEX07-form-0001.pdf"));
      continue;
    }
    const std::string named = "no monospaced font with the box-drawing and shading characters was found";
    EXPECT_EQ(pdf.status, 1) << c.what;
    EXPECT_NE(pdf.err.find(named), std::string::npos) << c.what << "\n" << pdf.err;
    EXPECT_FALSE(dir.exists("form.pdf")) << c.what;
    EXPECT_EQ(printer.status, 1) << c.what;
    EXPECT_EQ(printer.err.rfind("korvale: NAVEX07.DTA: printer not ready: PDF printout (" + named, 0), 0u)
        << c.what << "\n" << printer.err;
    EXPECT_FALSE(dir.exists("out/korvale-0001.pdf")) << c.what;
  }
}


// The program copied into DIR/bin loads its modules from where they are
// installed relative to it (DIR/lib/ARCH/korvale): a module there is loaded only when its folder and file belong to root or to
// the user and no one else may write them. Otherwise the printout fails,
// says why, and the module's code never runs.
TEST(PrintModules, AModuleIsLoadedOnlyFromAFolderAndFileNoOneElseCanWrite) {
  namespace fs = std::filesystem;
  constexpr uid_t kSomeoneElse = 65534;
  const bool asRoot = ::geteuid() == 0;
  struct Case {
    const char* what;
    bool foreign;           // the stand-in module instead of the real one
    mode_t folderMode, fileMode;
    bool otherOwner;        // the folder (or, for the file cases, the file) belongs to someone else
    bool fileOwner;
    bool loads;
  } cases[] = {
      {"the real module, folder and file the user's", false, 0755, 0755, false, false, true},
      {"a folder anyone may write", true, 0777, 0755, false, false, false},
      {"a folder the group may write", true, 0775, 0755, false, false, false},
      {"a file anyone may write", true, 0755, 0666, false, false, false},
      {"a folder of another user", true, 0755, 0755, true, false, false},
      {"a file of another user", true, 0755, 0755, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.otherOwner || c.fileOwner) && !asRoot) continue;  // only root can give files away
    TempDir dir;
    fs::create_directories(dir.file("bin"));
    const std::string modules = fs::weakly_canonical(dir.file("bin/" KORVALE_MODULE_DIR_FROM_BIN)).string();
    fs::create_directories(modules);
    fs::copy_file(KORVALE_BINARY_DIR "/korvale", dir.file("bin/korvale"));
    const std::string module = modules + "/korvale-fontconfig.so";
    fs::copy_file(c.foreign ? KORVALE_FOREIGN_MODULE : KORVALE_BINARY_DIR "/korvale-fontconfig.so", module);
    ::chmod(module.c_str(), c.fileMode);
    ::chmod(modules.c_str(), c.folderMode);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(modules.c_str(), kSomeoneElse, kSomeoneElse), 0);
    }
    if (c.fileOwner) {
      ASSERT_EQ(::chown(module.c_str(), kSomeoneElse, kSomeoneElse), 0);
    }
    dir.write("NAVEX07.DTA", kExercise);
    const std::string mark = dir.file("module-ran");
    // A configuration of one's own: the font comes from fontconfig, through the module.
    const std::string command = "cd '" + dir.path() + "' && env -u KORVALE_PRINTER -u KORVALE_FONT " +
                                fontEnvironment(dir, "/usr/share/fonts") + " KORVALE_TEST_MARK='" + mark +
                                "' ./bin/korvale plan --pdf plan.pdf NAVEX07.DTA >/dev/null 2>stderr.txt";
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string err = dir.read("stderr.txt");
    if (c.loads) {
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(test::pdfPages(dir.file("plan.pdf")), 1);
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(dir.exists("module-ran")) << "the module's code ran";
    EXPECT_FALSE(dir.exists("plan.pdf"));
    EXPECT_NE(err.find("/korvale/korvale-fontconfig.so not loaded: "), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace korvale
