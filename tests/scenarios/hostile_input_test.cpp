// Names the program reads that stand for FIFOs, devices, folders and huge
// files: start-up ends with its error report at once, SELECT shows its
// window and goes on, the batch commands name each such file and print the
// others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "app/menus.h"
#include "platform/fault.h"
#include "core/settings.h"
#include "formats/exercise_file.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::TempDir;

// The first four characters of `what` also become the file name in the batch test, so they must
// differ between entries and suit a file name.
struct Hostile {
  const char* what;
  std::function<void(const std::string& path)> make;
};

// Each `make` needs a path that is still free: mkfifo fails on an existing name. The ASSERT macros
// return from the lambda alone, so the calling test runs on after a failed one.
const Hostile kHostile[] = {
    {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"folder", [](const std::string& p) { fs::create_directory(p); }},
    {"sparse 4 GB file",
     [](const std::string& p) {
       int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
       ASSERT_GE(fd, 0);
       // Extends the empty file without writing data. The cast comes before the shift because 4 <<
       // 30 = 4294967296 does not fit a 32-bit int; the batch test expects this same figure in the
       // error text.
       ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
       ::close(fd);
     }},
};

// The steady clock keeps the measured time right when the system time is changed during a test.
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(HostileInput, StartUpEndsWithItsReportAtOnce) {
  for (const Hostile& h : kHostile) {
    for (const char* name : {"SETUP1.KVL", "SETUP2.KVL", "KVL_BKGR.BLD", "KVL_NMNU.BLD"}) {
      SCOPED_TRACE(std::string(h.what) + " as " + name);
      Harness t(false);
      // The name has to be cleared before `make` can put a FIFO or folder in its place.
      fs::remove(t.dir.file(name));
      h.make(t.dir.file(name));
      auto start = std::chrono::steady_clock::now();
      // Stays 0 unless a Fault arrives, so a start-up that reaches the menus and merely runs out
      // of keys is told apart from one that reported the error.
      int code = 0;
      try {
        startUp(t.sys);
        runMenus(t.sys);
      } catch (const Fault& f) {
        code = f.code();
      } catch (const ScriptEnded&) {
      }
      EXPECT_EQ(code, errc::kPathAccess);
      EXPECT_LT(msSince(start), 1000.0);
    }
  }
}

TEST(HostileInput, SelectShowsNotFoundAndTheProgramGoesOn) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    Harness t;
    // The first listed file names the exercise NAVEX09.DTA, which is no file.
    t.dir.write("A/NAVEX08.DTA", "\"09\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n");
    h.make(t.dir.file("A/NAVEX09.DTA"));
    auto start = std::chrono::steady_clock::now();
    t.keys("<F3><Enter><Enter>");
    t.runMenusUntilScriptEnds();
    EXPECT_LT(msSince(start), 1000.0);
    EXPECT_EQ(t.rowPart(11, 32, 48), "NAVEX09 NOT FOUND");
    EXPECT_EQ(t.rowPart(12, 29, 51), "CONTINUE OR QUIT? [C/Q]");
    EXPECT_FALSE(t.sys.ex.inMemory());
    // Q: back at the main menu; a real exercise file then loads.
    t.keys("Q");
    t.runMenusUntilScriptEnds();
    EXPECT_TRUE(t.screen().softKeysShown());
    // fs::remove takes a FIFO, an empty folder or a file alike, so one call serves every entry
    // before the real exercise gets the name.
    fs::remove(t.dir.file("A/NAVEX09.DTA"));
    t.dir.write("A/NAVEX09.DTA", "\"09\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n");
    t.keys("<F3><Enter><Enter>");
    t.runMenusUntilScriptEnds();
    EXPECT_EQ(t.sys.ex.navexIdent, "09");
  }
}

TEST(HostileInput, BatchNamesEachFileThatIsNoExerciseAndPrintsTheOthers) {
  TempDir dir;
  const std::string exercise = "\"07\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n";
  dir.write("NAVEX07.DTA", exercise);
  dir.write("NAVEX08.DTA", "\"08\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n");
  std::string args = "plan NAVEX07.DTA";
  for (const Hostile& h : kHostile) {
    // Gives FIFO.DTA, fold.DTA and spar.DTA, the names the expected error lines below spell out.
    std::string name = std::string(h.what).substr(0, 4) + ".DTA";
    h.make(dir.file(name));
    args += " " + name;
  }
  // NAVEX08.DTA comes last, so its printout shows that the command went on past every refused
  // name.
  args += " /dev/zero NAVEX08.DTA";
  const std::string command = "cd '" + dir.path() + "' && '" KORVALE_BINARY_DIR "/korvale' " + args +
                              " >stdout.txt 2>stderr.txt";
  auto start = std::chrono::steady_clock::now();
  int raw = std::system(command.c_str());
  double ms = msSince(start);
  std::cout << "[ figures  ] batch over 2 exercise files and 4 hostile ones: " << ms << " ms\n";
  EXPECT_LT(ms, 5000.0);
  // std::system returns a wait status, not the exit code. The code is 1 although two exercises
  // were printed, because other names were refused.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
  const std::string out = dir.read("stdout.txt"), err = dir.read("stderr.txt");
  EXPECT_NE(out.find("NAVEX 07"), std::string::npos);
  EXPECT_NE(out.find("NAVEX 08"), std::string::npos);
  for (const char* line : {"korvale: FIFO.DTA: a FIFO, device or socket, not a file\n",
                           "korvale: fold.DTA: a folder, not a file\n",
                           "korvale: /dev/zero: a FIFO, device or socket, not a file\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "in:\n" << err;
  EXPECT_NE(err.find("korvale: spar.DTA: 4294967296 bytes or more, larger than the 65536 bytes"), std::string::npos)
      << err;
}

}  // namespace
}  // namespace korvale
