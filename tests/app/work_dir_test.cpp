// The working directory when --dir is not given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app/app.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

TEST(WorkDir, TheDataDirectoryComesFromXdgDataHomeThenHome) {
  const struct {
    std::map<std::string, std::string> env;
    const char* dir;  // nullptr: refused
  } cases[] = {
      {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/korvale"},
      {{{"XDG_DATA_HOME", "/xdg"}}, "/xdg/korvale"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/korvale"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/korvale"},
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}}, "/home/u/.local/share/korvale"},  // relative: ignored
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "home"}}, nullptr},
      {{{"HOME", ""}}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.env) shown += name + "=" + value + " ";
    if (c.dir) {
      EXPECT_EQ(dataHomeWorkDir(c.env), c.dir) << shown;
    } else {
      EXPECT_THROW(dataHomeWorkDir(c.env), OptionsError) << shown;
    }
  }
}

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs korvale in dir/here with HOME=dir/home and `env` before it; standard
// input is no terminal, so the program stops right after it chose its
// working directory.
Outcome korvaleIn(const TempDir& dir, const std::string& env, const std::string& args) {
  const std::string command = "mkdir -p '" + dir.file("here") + "' '" + dir.file("home") + "' && cd '" +
                              dir.file("here") + "' && env -u XDG_DATA_HOME -u KORVALE_PRINTER HOME='" +
                              dir.file("home") + "' " + env + " '" KORVALE_BINARY_DIR "/korvale' " + args +
                              " </dev/null >/dev/null 2>'" + dir.file("stderr.txt") + "'";
  Outcome r;
  int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = dir.read("stderr.txt");
  return r;
}

const char* const kNotATerminal = "korvale: standard input and output must be a terminal";

// Without a terminal the screen mode is refused before the data directory's
// working directory is made (tests/tmux/default_work_dir.sh makes it in one).
TEST(WorkDir, SettingsHereOrDirElseTheDataDirectoryNotMadeWithoutATerminal) {
  const struct {
    const char* setup;   // a file written into the current directory first, or ""
    const char* env;
    const char* args;
    int status;
  } cases[] = {
      {"", "", "", 1},
      {"", "XDG_DATA_HOME=$PWD/../xdg", "", 1},
      {"", "XDG_DATA_HOME=xdg", "", 1},
      {"", "", "--drive A=.", 1},
      {"here/SETUP1.KVL", "", "", 1},
      {"here/SETUP2.KVL", "", "", 1},
      {"", "", "--dir ../home", 1},
      {"", "HOME=", "", 2},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string what = std::string(c.setup) + " " + c.env + " " + c.args;
    if (*c.setup) {
      std::system(("mkdir -p '" + dir.file("here") + "'").c_str());
      dir.write(c.setup, "7\r\n");
    }
    Outcome first = korvaleIn(dir, c.env, c.args);
    EXPECT_EQ(first.status, c.status) << what << "\n" << first.err;
    EXPECT_FALSE(dir.exists("home/.local")) << what;
    EXPECT_FALSE(dir.exists("xdg")) << what;
    if (c.status == 1) {
      EXPECT_EQ(first.err.rfind(kNotATerminal, 0), 0u) << what << ": " << first.err;
    }
    if (c.status == 2) {
      EXPECT_EQ(first.err.rfind("korvale: no working directory", 0), 0u) << first.err;
    }
  }
}

TEST(WorkDir, BatchPrintoutsGoWhereTheProgramsWould) {
  TempDir dir;
  std::system(("mkdir -p '" + dir.file("here") + "'").c_str());
  dir.write("here/NAVEX07.DTA", "\"07\",500000,1,270,20,100,\"10:00:00\",5,4\r\n360,50\r\n");
  Outcome r = korvaleIn(dir, "", "plan --print NAVEX07.DTA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("home/.local/share/korvale/PRINTOUT/NAVEX07-plan-0001.pdf")) << r.err;
  test::expectSoundPdf(dir.file("home/.local/share/korvale/PRINTOUT/NAVEX07-plan-0001.pdf"));
  // The working directory is made whole, as the screen makes it, and it
  // says so; and where the printout went, since nothing on the command line
  // named the place.
  const std::string work = dir.file("home/.local/share/korvale");
  for (const char* file : {"SETUP1.KVL", "SETUP2.KVL", "KVL_BKGR.BLD", "KVL_NMNU.BLD"})
    EXPECT_TRUE(dir.exists(std::string("home/.local/share/korvale/") + file)) << file;
  EXPECT_EQ(r.err, "korvale: made the working directory " + work +
                       " with the default files (another: --dir DIR)\n"
                       "korvale: NAVEX07.DTA: written to " + work + "/PRINTOUT/NAVEX07-plan-0001.pdf\n");
  // Once it is there, nothing more is said about it.
  Outcome again = korvaleIn(dir, "", "plan --print NAVEX07.DTA");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "korvale: NAVEX07.DTA: written to " + work + "/PRINTOUT/NAVEX07-plan-0002.pdf\n");
}

}  // namespace
}  // namespace korvale
