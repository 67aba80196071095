#pragma once
// Shared test fixtures: a temporary working directory with the default files,
// and a headless machine with the program's system object on it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "core/system.h"

namespace korvale::test {

// Fails the test unless qpdf --check finds the PDF file sound: no damage, no
// warnings. Every PDF a test makes goes through it (pdfPages calls it).
void expectSoundPdf(const std::string& path);

// The number of pages of a PDF file (pdfinfo), or -1 when it cannot be read;
// the file is checked with expectSoundPdf first.
int pdfPages(const std::string& path);

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string outer_;
  std::string path_;
};

// A working directory with the default files (and drive folder A), a
// headless machine on it and a System that has run start-up.
struct Harness {
  explicit Harness(bool runStartUp = true);
  // With the machine's file system replaced before start-up (for example a
  // HostFiles that injects faults); `makeFiles` gets the working directory.
  using FilesFactory = std::function<std::unique_ptr<Files>(const std::string& workDir)>;
  explicit Harness(const FilesFactory& makeFiles, bool runStartUp = true);
  TempDir dir;
  HeadlessMachine machine{std::make_unique<HostFiles>(dir.path(), std::map<char, std::string>{})};
  System sys{machine.platform()};

  TextScreen& screen() { return machine.screen; }
  // Appends keys to the script (see parseKeyScript).
  void keys(const std::string& script) { machine.keys.add(script); }
  // Runs the menus from the main menu's head until the script is used up
  // (returns normally) or the program exits (returns true).
  bool runMenusUntilScriptEnds();
  // The program as in the IPEX menu, choosing a function of it.
  void inIpexMenu() {
    sys.run.exerciseKind = ExerciseKind::Ipex;
    sys.run.currentFunction = MenuFunction::Ipex;
  }
  // A row of the screen as UTF-8.
  std::string row(int r) const;
  std::string rowPart(int r, int from, int to) const;

 private:
  static Platform replaceFiles(HeadlessMachine& machine, const std::string& workDir, const FilesFactory& makeFiles);
};

// Compares `actual` with the reference tests/golden/NAME. A missing or
// different reference writes the candidate next to it as NAME.new and fails
// (see tests/golden/README.md).
void expectGolden(const std::string& name, const std::string& actual);

// What a run of the real binary gave.
struct Run {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out, err;
};
// Runs the built korvale in `dir` with `args` (shell words: quote what needs
// it), without KORVALE_PRINTER and KORVALE_EDITOR, standard input not a
// terminal unless `args` redirects it.
Run runKorvale(const TempDir& dir, const std::string& args);

// What a shell command prints on its standard output.
std::string commandOutput(const std::string& command);

// `text` `count` times over.
std::string repeated(const std::string& text, int count);

// The code of the Fault that `f` throws, or 0 when it throws none.
int faultCode(const std::function<void()>& f);

// Runs `f` (screens, menus) on the key script: true when it returns, false
// when the script is used up first.
template <typename F>
bool untilScriptEnds(F&& f) {
  try {
    f();
  } catch (const ScriptEnded&) {
    return false;
  }
  return true;
}

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace korvale::test
