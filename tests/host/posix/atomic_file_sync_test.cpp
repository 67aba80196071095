// The atomic file reaches the disk in the order a crash needs: its bytes are
// synced before it takes its name, the folder after. The test binary puts its
// own fsync in front of the C library's (an executable's definition wins at
// link time), notes each call and passes it on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/posix/host_io.h"
#include "host/printer_sinks.h"
#include "support/test_support.h"

namespace {

struct SyncCall {
  bool folder = false;
  long long size = 0;         // of a file
  std::string watchedBytes;   // what the watched file held at the time ("-" for no file)
};

bool gRecording = false;
std::string gWatched;  // the path whose contents each call notes
std::vector<SyncCall> gCalls;

std::string contentsNow(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "-";
  std::string bytes;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

}  // namespace

extern "C" int fsync(int fd) {
  if (gRecording) {
    struct stat st{};
    SyncCall call;
    if (::fstat(fd, &st) == 0) {
      call.folder = S_ISDIR(st.st_mode);
      call.size = static_cast<long long>(st.st_size);
    }
    call.watchedBytes = contentsNow(gWatched);
    gCalls.push_back(call);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace korvale {
namespace {

using test::TempDir;

struct Recording {
  explicit Recording(std::string watched) {
    gWatched = std::move(watched);
    gCalls.clear();
    gRecording = true;
  }
  ~Recording() { gRecording = false; }
};

// A sync of the file's own bytes while the name still shows what it showed
// before, then a sync of the folder once the name shows the new bytes.
void expectSyncedInOrder(const std::string& before, const std::string& after) {
  std::size_t fileSync = gCalls.size(), folderSync = gCalls.size();
  for (std::size_t i = 0; i < gCalls.size(); ++i) {
    const SyncCall& c = gCalls[i];
    if (!c.folder && c.size == static_cast<long long>(after.size()) && c.watchedBytes == before && fileSync == gCalls.size())
      fileSync = i;
    if (c.folder && c.watchedBytes == after) folderSync = i;
  }
  ASSERT_LT(fileSync, gCalls.size()) << "the bytes were not synced before the file took its name";
  ASSERT_LT(folderSync, gCalls.size()) << "the folder was not synced after the file took its name";
  EXPECT_LT(fileSync, folderSync);
}

struct UnnamedFiles {
  explicit UnnamedFiles(bool allowed) { AtomicFile::setUnnamedFiles(allowed); }
  ~UnnamedFiles() { AtomicFile::setUnnamedFiles(true); }
};

TEST(AtomicFileSync, ReplaceSyncsTheBytesThenTheFolder) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    UnnamedFiles mode(unnamed);
    TempDir dir;
    dir.write("NAVEX07.DTA", "old");
    AtomicFile file(openDirectory(dir.path()));
    file.write("the new exercise");
    Recording rec(dir.file("NAVEX07.DTA"));
    file.replace("NAVEX07.DTA");
    expectSyncedInOrder("old", "the new exercise");
  }
}

TEST(AtomicFileSync, AddNewSyncsTheBytesThenTheFolder) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    UnnamedFiles mode(unnamed);
    TempDir dir;
    AtomicFile file(openDirectory(dir.path()));
    file.write("a printout");
    Recording rec(dir.file("P-0001.txt"));
    ASSERT_TRUE(file.addNew("P-0001.txt"));
    expectSyncedInOrder("-", "a printout");
  }
}

// The numbered printouts go the same way.
TEST(AtomicFileSync, NumberedPrintoutsAreSyncedBeforeTheyAppear) {
  TempDir dir;
  Recording rec(dir.file("out/NAVEX07-plan-0001.txt"));
  writeNumberedPrintout(dir.file("out"), "txt", "the plan", "NAVEX07-plan");
  expectSyncedInOrder("-", "the plan");
}

}  // namespace
}  // namespace korvale
