#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/host_devices.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

// An executable file `name` in `dir` with `text`.
std::string program(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name, text);
  ::chmod(dir.file(name).c_str(), 0755);
  return dir.file(name);
}

TEST(HostEditor, CommandWordsWithoutAShell) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"nano", {"nano"}},
      {"  vim\t-n  ", {"vim", "-n"}},
      {"emacs -nw --no-splash", {"emacs", "-nw", "--no-splash"}},
      {"ed; rm -rf x", {"ed;", "rm", "-rf", "x"}},  // no shell: ";" is part of a word
      {"vi $HOME `x`", {"vi", "$HOME", "`x`"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& [command, words] : cases) EXPECT_EQ(editorWords(command), words) << '"' << command << '"';
}

TEST(HostEditor, ProgramsAreFoundOnThePath) {
  TempDir one, two;
  const std::string nanoInTwo = program(two, "nano", "#!/bin/sh\n");
  program(one, "vim", "#!/bin/sh\n");
  program(two, "vim", "#!/bin/sh\n");
  one.write("notexec", "x");  // not executable
  ::mkdir(one.file("dir").c_str(), 0755);
  const std::string path = one.path() + "::" + two.path();
  EXPECT_EQ(findProgram("nano", path), nanoInTwo);
  EXPECT_EQ(findProgram("vim", path), one.file("vim"));  // the first directory wins
  EXPECT_EQ(findProgram("notexec", path), "");
  EXPECT_EQ(findProgram("dir", path), "");
  EXPECT_EQ(findProgram("absent", path), "");
  EXPECT_EQ(findProgram(nanoInTwo, ""), nanoInTwo);  // a path is taken as it stands
  EXPECT_EQ(findProgram(one.file("absent"), path), "");
  EXPECT_EQ(findProgram("", path), "");

  // The order of the choice: --editor / KORVALE_EDITOR, VISUAL, EDITOR, the common editors on PATH.
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::optional<std::string> configured;
    Env environment;
    const char* chosen;
  } cases[] = {
      {"configured", "ed -p x", {{"VISUAL", "vi"}, {"EDITOR", "vim"}, {"PATH", path}}, "ed -p x"},
      {"VISUAL", std::nullopt, {{"VISUAL", "vi"}, {"EDITOR", "vim"}, {"PATH", path}}, "vi"},
      {"an empty setting counts as none", " ", {{"VISUAL", ""}, {"EDITOR", "vim"}, {"PATH", path}}, "vim"},
      {"common editors in their order", std::nullopt, {{"PATH", path}}, "nano"},
      {"vim when there is no nano", std::nullopt, {{"PATH", one.path()}}, "vim"},
      {"none", std::nullopt, {{"PATH", one.path() + "/dir"}}, ""},
      {"no PATH", std::nullopt, {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseEditor(c.configured, c.environment), c.chosen) << c.what;
}

TEST(HostEditor, TheEditorIsChosenAtItsFirstUseNotBefore) {
  TempDir dir;
  HostShell shell(EditorChoice{std::nullopt, {{"PATH", dir.path()}}}, dir.path(), {}, {});
  // Nothing is looked for while the program starts: an editor that comes
  // onto PATH after the start is the one taken.
  program(dir, "vim", "#!/bin/sh\n");
  EXPECT_TRUE(shell.editorAvailable());
  EXPECT_EQ(shell.editorCommand(), "vim");
  // Chosen once: what comes later changes nothing.
  program(dir, "nano", "#!/bin/sh\n");
  EXPECT_EQ(shell.editorCommand(), "vim");
  HostShell configured(EditorChoice{"nano -R", {{"VISUAL", "vim"}, {"PATH", dir.path()}}}, dir.path(), {}, {});
  EXPECT_EQ(configured.editorCommand(), "nano -R");
}

TEST(HostEditor, TheEditorGetsAPrivateCopyAsItsLastArgument) {
  TempDir dir;
  const std::string record = dir.file("args");
  // Records its arguments and the mode of the copy's folder, and adds a line.
  program(dir, "stand-in",
          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >>'" + record + "'; done\n"
          "for last; do :; done\nstat -c %a \"$(dirname \"$last\")\" >'" + dir.file("mode") + "'\n"
          "printf 'added\\r\\n' >>\"$last\"\n");
  std::vector<std::string> events;
  auto shell = [&](const std::string& command) {
    return HostShell(command, dir.path(), [&] { events.push_back("away"); }, [&] { events.push_back("back"); });
  };

  HostShell withOptions = shell("stand-in  -n +3");
  EXPECT_TRUE(withOptions.editorAvailable());
  std::string text = "\"07\",1,\"SP\",0\r\n";
  EXPECT_TRUE(withOptions.editText("IPEX07.DTA", text));
  EXPECT_EQ(text, "\"07\",1,\"SP\",0\r\nadded\r\n");
  const std::vector<std::string> args = test::linesOf(dir.read("args"));
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], "-n");
  EXPECT_EQ(args[1], "+3");
  const std::string copy = args[2];
  EXPECT_EQ(copy.substr(copy.rfind('/') + 1), "IPEX07.DTA");
  EXPECT_EQ(copy.rfind(dir.path(), 0), std::string::npos);
  EXPECT_EQ(dir.read("mode"), "700\n");
  EXPECT_FALSE(std::filesystem::exists(copy.substr(0, copy.rfind('/'))));  // the folder goes afterwards
  EXPECT_EQ(events, (std::vector<std::string>{"away", "back"}));

  // Editors that end by a signal or take the file away leave the text as it was.
  for (const char* body : {"kill -TERM $$\n", "rm -f \"$1\"\n"}) {
    program(dir, "leaver", std::string("#!/bin/sh\nprintf 'x' >>\"$1\"\n") + body);
    std::string kept = "kept";
    EXPECT_TRUE(shell("leaver").editText("IPEX07.DTA", kept)) << body;
    EXPECT_EQ(kept, "kept") << body;
  }

  // Nothing to start: the terminal is not given away.
  events.clear();
  for (const char* command : {"", "absent-editor -n", "args"}) {
    HostShell none = shell(command);
    EXPECT_FALSE(none.editorAvailable()) << command;
    std::string unchanged = "x";
    EXPECT_FALSE(none.editText("IPEX07.DTA", unchanged)) << command;
    EXPECT_EQ(unchanged, "x");
  }
  EXPECT_TRUE(events.empty());

  // A program that cannot be executed (no interpreter line) is found but does not start.
  program(dir, "broken", "\x7f" "ELF not really");
  HostShell broken = shell("broken");
  EXPECT_TRUE(broken.editorAvailable());
  std::string unchanged = "x";
  EXPECT_FALSE(broken.editText("IPEX07.DTA", unchanged));
  EXPECT_EQ(events, (std::vector<std::string>{"away", "back"}));
}

extern "C" void onWake(int) {}

// A terminating signal while the editor runs: the editor gets it passed on
// and a short time to end, then SIGKILL; its copy is not taken.
TEST(HostEditor, ATerminatingSignalIsPassedOnToTheEditor) {
  struct sigaction wake{}, previous{};
  wake.sa_handler = onWake;
  sigemptyset(&wake.sa_mask);
  ::sigaction(SIGUSR1, &wake, &previous);
  struct Case {
    const char* what;
    const char* body;   // the editor's script after its start mark
    double atMost;      // seconds from the signal to the end
  } cases[] = {
      {"an editor that ends on SIGTERM",
       "trap 'echo TERM >\"$0.got\"; exit 1' TERM\nwhile :; do sleep 0.05; done\n", 1.5},
      {"an editor that ignores it", "trap '' TERM HUP\nwhile :; do sleep 0.05; done\n", 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    program(dir, "editor", std::string("#!/bin/bash\n: >\"$0.started\"\nprintf 'typed' >>\"$1\"\n") + c.body);
    std::atomic<int> end{0};
    HostShell shell(dir.file("editor"), "", {}, {}, {}, [&] { return end.load(); });
    const pthread_t waiting = ::pthread_self();
    std::thread terminator([&] {
      while (!dir.exists("editor.started")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      end = SIGTERM;
      ::pthread_kill(waiting, SIGUSR1);  // the terminal's handler would wake it so
    });
    std::string text = "stored";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(shell.editText("IPEX07.DTA", text));
    terminator.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, c.atMost + 0.2);
    EXPECT_EQ(text, "stored");
    if (std::string(c.what).find("ends") != std::string::npos) {
      EXPECT_EQ(dir.read("editor.got"), "TERM\n");
    }
  }
  ::sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace korvale
