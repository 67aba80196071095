#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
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

TEST(HostEditor, TheEditorGetsTheFileAsItsLastArgument) {
  TempDir dir;
  const std::string record = dir.file("args");
  program(dir, "stand-in", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >>'" + record + "'; done\n");
  std::vector<std::string> events;
  auto shell = [&](const std::string& command) {
    return HostShell(command, dir.path(), [&] { events.push_back("away"); }, [&] { events.push_back("back"); });
  };

  HostShell withOptions = shell("stand-in  -n +3");
  EXPECT_TRUE(withOptions.editorAvailable());
  EXPECT_TRUE(withOptions.runEditor(dir.file("A/IPEX07 ;$(x).DTA")));
  EXPECT_EQ(dir.read("args"), "-n\n+3\n" + dir.file("A/IPEX07 ;$(x).DTA") + "\n");
  EXPECT_EQ(events, (std::vector<std::string>{"away", "back"}));

  // A file name that would read as an option is passed as a path.
  std::remove(record.c_str());
  EXPECT_TRUE(shell("stand-in").runEditor("-rf"));
  EXPECT_EQ(dir.read("args"), "./-rf\n");

  // Nothing to start: the terminal is not given away.
  events.clear();
  for (const char* command : {"", "absent-editor -n", "args"}) {
    HostShell none = shell(command);
    EXPECT_FALSE(none.editorAvailable()) << command;
    EXPECT_FALSE(none.runEditor(dir.file("IPEX07.DTA"))) << command;
  }
  EXPECT_TRUE(events.empty());

  // A program that cannot be executed (no interpreter line) is found but does not start.
  program(dir, "broken", "\x7f" "ELF not really");
  HostShell broken = shell("broken");
  EXPECT_TRUE(broken.editorAvailable());
  EXPECT_FALSE(broken.runEditor(dir.file("IPEX07.DTA")));
  EXPECT_EQ(events, (std::vector<std::string>{"away", "back"}));
}

}  // namespace
}  // namespace korvale
