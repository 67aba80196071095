// A hang-up, a termination or Ctrl-C while an exercise is typed, generated
// or changed: the exercise in memory is saved to RECOVERY on the way out, in
// the exercise-file format, and the next start tells where it is. An
// exercise that a file already holds is not saved again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/session.h"
#include "host/host_error.h"
#include "platform/fault.h"
#include "formats/exercise_file.h"
#include "storage/recovery_file.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::kNewExample;

const char* kStamp = "20250614-101500";

// Runs `keys`, then the signal, and takes the program's way out.
struct Outcome {
  int signal = 0;                  // the signal the menus ended with (0: none came)
  std::string note;                // what the program tells on standard error
  std::optional<std::string> file; // RECOVERY/NAVEX..-STAMP.DTA, when written
};

Outcome hangUpAfter(Harness& h, const std::string& keys, int signal = SIGHUP) {
  h.keys(keys);
  h.machine.keys.addSignal(signal);
  Outcome o;
  try {
    h.runMenusUntilScriptEnds();
  } catch (const TerminationRequested& end) {
    o.signal = end.signal;
  }
  o.note = saveOnTheWayOut(h.sys, *h.machine.files, kStamp, "the terminal hung up");
  for (const std::string& name : recoveryFiles(*h.machine.files)) o.file = h.sys.io.files.read(name);
  return o;
}

TEST(Recovery, WorkInMemoryIsSavedOnTheWayOut) {
  struct Case {
    const char* what;
    std::string before;  // keys run before, without a signal
    std::string keys;    // keys up to the signal
    std::optional<std::string> saved;  // the recovery file, or none
  } cases[] = {
      {"nothing in memory", "", "", std::nullopt},
      {"general data half typed", "",
       "<F1>07<Right>50000<Right>2<Right>90<Right>270<Right>1",
       "\"07\",50000,0,270,0,90,\"00:00:00\",0,0\r\n"},
      {"leg table in mm, two legs typed", "", kNewExample.substr(0, kNewExample.find("130<Right>")),
       "\"07\",50000,3,270,15,90,\"10:30:00\",5,10\r\n45,123.5\r\n0,0\r\n0,0\r\n"},
      {"leg table in nautical miles",
       "", "<F1>08<Right><Right>1<Right>90<Right><Right><Right><Right><Right><Right>Y12<Right>12.5<Right>",
       "\"08\",1,2,0,0,90,\"00:00:00\",0,0\r\n12,12.5\r\n0,0\r\n"},
      {"at the save question", "", kNewExample, test::kExampleFile},
      {"saved, then back at the menu", "", kNewExample + "Y<Enter>", std::nullopt},
      {"loaded and not changed", kNewExample + "Y<Enter>", "<F3><Enter><Enter>", std::nullopt},
      {"loaded, a value typed in CHANGE but its field not left", kNewExample + "Y<Enter>",
       "<F3><Enter><Enter><F4>N<Right><Right><Right><Right>25",  // the wind direction field, 25 typed
       std::nullopt},
      {"loaded, then a leg changed in CHANGE", kNewExample + "Y<Enter>",
       "<F3><Enter><Enter><F4>YN<Right>99<Right>",
       "\"07\",50000,3,270,15,90,\"10:30:00\",5,10\r\n45,99\r\n130,88\r\n280,97\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    if (!c.before.empty()) {
      h.keys(c.before);
      h.runMenusUntilScriptEnds();
    }
    Outcome o = hangUpAfter(h, c.keys);
    EXPECT_EQ(o.signal, SIGHUP);
    EXPECT_EQ(o.file, c.saved);
    if (c.saved) {
      EXPECT_TRUE(h.dir.exists(std::string("RECOVERY/NAVEX") + h.sys.ex.navexIdent + "-" + kStamp + ".DTA"));
      EXPECT_NE(o.note.find("the exercise in memory, not saved, is in " + h.dir.path() + "/RECOVERY/NAVEX"),
                std::string::npos)
          << o.note;
      // The file loads as an exercise file.
      Exercise loaded;
      EXPECT_NO_THROW(readNavexFile(*o.file, "recovery", loaded));
    } else {
      EXPECT_EQ(o.note, "");
      EXPECT_FALSE(h.dir.exists("RECOVERY"));
    }
    EXPECT_FALSE(h.dir.exists("G.BLD"));
  }
}

TEST(Recovery, AutoAndEverySignalSaveTheGeneratedExercise) {
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Harness h;
    Outcome o = hangUpAfter(h, "<F2>9", signal);  // at the TAS question of AUTO
    EXPECT_EQ(o.signal, signal);
    ASSERT_TRUE(o.file.has_value());
    Exercise loaded;
    readNavexFile(*o.file, "recovery", loaded);
    EXPECT_EQ(loaded.navexIdent, "##");
    EXPECT_EQ(loaded.legCount, h.sys.ex.legCount);
    EXPECT_TRUE(h.dir.exists(std::string("RECOVERY/NAVEX##-") + kStamp + ".DTA"));
  }
}

TEST(Recovery, TheNextStartTellsWhereTheRecoveredExerciseIs) {
  Harness h;
  hangUpAfter(h, kNewExample);
  HostFiles files(h.dir.path(), {});
  h.dir.write("G.BLD", "old");
  const std::string note = tidyAtStart(files);
  EXPECT_EQ(note, std::string("korvale: RECOVERY/NAVEX07-") + kStamp +
                      ".DTA holds an exercise that was not saved when korvale was ended; to load it, copy it to a "
                      "drive as NAVEX07.DTA (for example: cp RECOVERY/NAVEX07-" + kStamp +
                      ".DTA A/NAVEX07.DTA) and choose it with SELECT, or print it with: korvale plan "
                      "RECOVERY/NAVEX07-" + kStamp + ".DTA\n");
  EXPECT_FALSE(h.dir.exists("G.BLD"));  // a stale screen save goes at the start
  // Copied as the note says, it loads through SELECT like any exercise.
  fs::copy_file(h.dir.file(std::string("RECOVERY/NAVEX07-") + kStamp + ".DTA"), h.dir.file("A/NAVEX07.DTA"));
  Harness again;
  fs::copy_file(h.dir.file("A/NAVEX07.DTA"), again.dir.file("A/NAVEX07.DTA"));
  again.keys("<F3><Enter><Enter>");
  again.runMenusUntilScriptEnds();
  EXPECT_EQ(writeNavexFile(again.sys.ex), test::kExampleFile);
}


// Writes of file data fail with `error` (a read-only or full disk).
class RefusingFiles : public HostFiles {
 public:
  RefusingFiles(const std::string& dir, int error) : HostFiles(dir, {}), error_(error) {}

 protected:
  void beforeWrite(const std::string& hostPath) override { throw hostFault(error_, hostPath); }

 private:
  int error_;
};

// When RECOVERY cannot take the file, the exercise itself is in what the
// program tells on standard error, so nothing is lost.
TEST(Recovery, AnExerciseThatNoFileCanTakeGoesToStandardError) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> prepare;
    int error;  // of every write (0: none)
  } cases[] = {
      {"RECOVERY a symlink", [](const std::string& d) { fs::create_symlink("/tmp", d + "/RECOVERY"); }, 0},
      {"RECOVERY a file", [](const std::string& d) { std::FILE* f = std::fopen((d + "/RECOVERY").c_str(), "w");
                                                     if (f) std::fclose(f); }, 0},
      {"RECOVERY a FIFO", [](const std::string& d) { ::mkfifo((d + "/RECOVERY").c_str(), 0644); }, 0},
      {"a read-only disk", [](const std::string&) {}, EROFS},
      {"a full disk", [](const std::string&) {}, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int error = c.error;
    Harness h([&](const std::string& dir) -> std::unique_ptr<Files> {
      if (error != 0) return std::make_unique<RefusingFiles>(dir, error);
      return std::make_unique<HostFiles>(dir, std::map<char, std::string>{});
    });
    c.prepare(h.dir.path());
    Outcome o = hangUpAfter(h, kNewExample);
    EXPECT_FALSE(o.file.has_value());
    EXPECT_NE(o.note.find("the exercise in memory could not be saved (Error "), std::string::npos) << o.note;
    EXPECT_NE(o.note.find("to keep as the file NAVEX07.DTA (the lines between the marks):\n-----\n" + test::kExampleFile +
                          "-----\n"),
              std::string::npos)
        << o.note;
  }
  // For a terminal, control characters of a text show as their glyphs.
  Harness h;
  fs::create_symlink("/tmp", h.dir.file("RECOVERY"));
  h.keys(kNewExample);
  h.runMenusUntilScriptEnds();
  h.sys.ex.navexIdent = "\x1b]";
  const std::string note = saveOnTheWayOut(h.sys, *h.machine.files, kStamp, "ended by SIGTERM", true);
  EXPECT_NE(note.find("-----\n\"\u2190]\",50000,3,270,15,90,\"10:30:00\",5,10\n45,123.5\n"), std::string::npos) << note;
  EXPECT_EQ(note.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace korvale
