// The screen under the message window lives in memory first: a stale or
// unwritable G.BLD never brings back the wrong rows, and never ends the
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "navcalc/navcalc_messages.h"
#include "platform/fault.h"
#include "core/screen_kit.h"
#include "support/failing_files.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::Harness;

struct Case {
  const char* what;
  int writeError;                                    // G.BLD cannot be written with this
  std::function<void(const std::string&)> prepare;   // what stands at G.BLD before the window
};

// An old screen save of other rows than those the window covers.
std::string staleScreenSave() { return encodeScreenImage(std::string(kScreenSaveBytes, '\0')); }

void writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

const Case kCases[] = {
    {"stale G.BLD on a full disk", ENOSPC, [](const std::string& p) { writeFile(p, staleScreenSave()); }},
    {"stale G.BLD in a read-only directory", EROFS, [](const std::string& p) { writeFile(p, staleScreenSave()); }},
    {"a folder named G.BLD", 0, [](const std::string& p) { fs::create_directory(p); }},
    {"a FIFO named G.BLD", 0, [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
    {"nothing in the way", 0, [](const std::string&) {}},
};

// The case's G.BLD in place, on a disk that cannot take G.BLD when the case
// gives an error for it (full, or write-protected).
struct Machine : test::FailingFilesHarness {
  explicit Machine(const Case& c) {
    files->onlyEnding = "G.BLD";
    files->error = c.writeError;
    files->full = c.writeError != 0;
    c.prepare(h.dir.file("G.BLD"));
  }
};

TEST(ScreenSave, RemovingAWindowBringsBackTheScreenItCovered) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Machine m(c);
    drawBackground(m.h.sys);
    m.h.screen().printAt(5, 5, "TRUE TRACK");  // the screen is not the background alone
    const std::string before = m.h.screen().bytes(0, kScreenBytes);
    msg::calculating(m.h.sys);
    ASSERT_NE(m.h.screen().bytes(0, kScreenBytes), before);
    removeMessage(m.h.sys);
    EXPECT_EQ(m.h.screen().bytes(0, kScreenBytes), before);
    // Two windows, one removal: the first window comes back, as in DOS.
    msg::calculating(m.h.sys);
    const std::string withWindow = m.h.screen().bytes(0, kScreenBytes);
    m.h.sys.io.screen.printAt(20, 1, "SECOND");
    msg::allDataCorrect(m.h.sys);
    removeMessage(m.h.sys);
    EXPECT_EQ(m.h.screen().bytes(0, kScreenBytes).substr(0, 19 * kBytesPerRow), withWindow.substr(0, 19 * kBytesPerRow));
    // Without a saved screen (the one removal took it) removal is "file not found".
    EXPECT_EQ(test::faultCode([&] { removeMessage(m.h.sys); }), errc::kFileNotFound);
    // No old G.BLD stays to pass for a screen.
    EXPECT_TRUE(!fs::is_regular_file(m.h.dir.file("G.BLD")));
  }
}

TEST(ScreenSave, TheExitQuestionLeavesWhateverStandsAtGbld) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Machine m(c);
    // N brings the menu back, Y leaves the program: neither is a fault.
    m.h.keys("<F10>N<F10>Y");
    bool exited = false;
    EXPECT_EQ(test::faultCode([&] { exited = m.h.runMenusUntilScriptEnds(); }), 0);
    EXPECT_TRUE(exited);
    EXPECT_FALSE(fs::is_regular_file(m.h.dir.file("G.BLD")));
  }
}

}  // namespace
}  // namespace korvale
