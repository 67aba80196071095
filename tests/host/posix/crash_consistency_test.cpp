// A save killed at any moment: a child process saves an exercise file over
// and over and is killed with SIGKILL after a random time, at every step of
// the save in turn over many tries. The file is then always the old or the
// new one whole, and after the next start no temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "app/session.h"
#include "platform/files.h"
#include "host/posix/host_io.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An exercise-sized file whose every byte says which version it is.
std::string version(char v) { return std::string(32 * 1024, v); }

void sleepMicroseconds(long us) {
  timespec ts{us / 1000000, (us % 1000000) * 1000};
  ::nanosleep(&ts, nullptr);
}

struct Tally {
  int tries = 0;
  int oldFile = 0, newFile = 0;
  int strayBeforeStart = 0;  // temporary files the killed saves left visible
};

// Saves into `folder` of the working directory (the drive A, or a folder
// below it), which the program names `drive`.
Tally killSavesAtRandomPoints(bool unnamedTemporaryFiles, int tries, const std::string& folder,
                              const std::string& drive) {
  TempDir work;
  fs::create_directories(work.file(folder));
  const std::string file = folder + "/NAVEX07.DTA";
  work.write(file, version('a'));
  // Kills are spread over a few saves' time, measured here, so they fall
  // before and after the rename however fast the machine is just now.
  AtomicFile::setUnnamedFiles(unnamedTemporaryFiles);
  long saveUs = 0;
  {
    HostFiles files(work.path(), {});
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) files.write(drive + "SCRATCH.DTA", version('s'));
    saveUs = static_cast<long>(
                 std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                     .count()) /
             5;
    files.remove(drive + "SCRATCH.DTA");
  }
  AtomicFile::setUnnamedFiles(true);
  std::mt19937 random(12345);
  std::uniform_int_distribution<long> delay(0, 3 * std::max(saveUs, 50L));
  Tally t;
  for (int i = 0; i < tries; ++i) {
    const std::string before = work.read(file);
    const char next = before[0] == 'a' ? 'b' : 'a';
    int ready[2];
    if (::pipe(ready) != 0) {
      ADD_FAILURE() << "pipe failed";
      return t;
    }
    pid_t child = ::fork();
    if (child == 0) {
      AtomicFile::setUnnamedFiles(unnamedTemporaryFiles);
      HostFiles files(work.path(), {});
      const std::string bytes = version(next);
      // Saving starts now: the parent's clock for the kill starts here.
      if (::write(ready[1], "r", 1) != 1) ::_exit(1);
      // The same new version again and again: the kill lands somewhere in one.
      for (;;) files.write(drive + "NAVEX07.DTA", bytes);
    }
    ::close(ready[1]);
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    sleepMicroseconds(delay(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ++t.tries;

    const std::string now = work.read(file);
    EXPECT_TRUE(now == version('a') || now == version('b')) << "try " << i << ": " << now.size() << " bytes";
    if (now == before) ++t.oldFile;
    if (now == version(next)) ++t.newFile;

    std::size_t names = 0;
    for (const auto& e : fs::directory_iterator(work.file(folder))) names += e.is_regular_file();
    if (names > 1) ++t.strayBeforeStart;
    // The next start cleans up what the killed program left.
    HostFiles files(work.path(), {});
    tidyAtStart(files);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work.file(folder)))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"NAVEX07.DTA"}) << "try " << i;
  }
  return t;
}

TEST(CrashConsistency, ASaveKilledAnywhereLeavesTheOldOrTheNewFileAndNoStrayFile) {
  // The drive itself, and a folder below it (which the next start knows of
  // because a save wrote there).
  const std::pair<std::string, std::string> folders[] = {{"A", "A:"}, {"A/DATA/DEEP", "A:\\DATA\\DEEP\\"}};
  for (const auto& [folder, drive] : folders) {
    for (bool unnamed : {true, false}) {
      SCOPED_TRACE(folder + (unnamed ? ": unnamed temporary files" : ": named temporary files"));
      Tally t = killSavesAtRandomPoints(unnamed, 200, folder, drive);
      std::cout << "[ figures  ] " << folder << ", " << (unnamed ? "unnamed" : "named")
                << " temporary files: " << t.tries << " kills, " << t.oldFile << " left the old file, " << t.newFile
                << " the new one, " << t.strayBeforeStart << " left a temporary file that the next start removed\n";
      EXPECT_EQ(t.oldFile + t.newFile, t.tries);
      // Kills fell before and after the rename alike.
      EXPECT_GT(t.newFile, 0);
      EXPECT_GT(t.oldFile, 0);
      if (unnamed) {
        EXPECT_LT(t.strayBeforeStart, t.tries / 10);  // only between link and rename
      }
    }
  }
  AtomicFile::setUnnamedFiles(true);
}

}  // namespace
}  // namespace korvale
