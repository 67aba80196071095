/*
 * Gives tests a throwaway working directory, a headless machine running the program in it, and
 * checks on what comes out. A Harness fills its TempDir before start-up, then plays scripted keys
 * through the menus, and its screen rows are read back as UTF-8. Other helpers run shell tools and
 * the built binary, or compare text with stored references.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "platform/cp437.h"
#include "platform/fault.h"
#include "app/menus.h"
#ifndef _WIN32
#include "host/posix/print_modules.h"
#else
#include <random>
#endif

namespace korvale::test {

#ifndef _WIN32
// The test program lives apart from the build's printing modules.
[[maybe_unused]] const bool kModulesFromTheBuild = (setPrintModuleDirectory(KORVALE_BINARY_DIR), true);
#else
// A fresh folder name for mkdtemp's template (Windows has no mkdtemp).
char* mkdtemp(char* tmpl) {
  std::string name = tmpl;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Only the last six characters change, so the template must have at least six.
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) name[i] = "abcdefghijklmnopqrstuvwxyz"[random() % 26];
    std::error_code ec;
    // A name already taken gives false and the loop tries other letters. The copy returns the end
    // of the text, so taking off the length gives tmpl again.
    if (std::filesystem::create_directory(name, ec)) return std::copy(name.begin(), name.end(), tmpl) - name.size();
  }
  return nullptr;
}
#define popen _popen
#define pclose _pclose
#endif

// The status starts at -1, so a qpdf that cannot be started fails the test too. The path stands in
// single quotes and must not contain one.
void expectSoundPdf(const std::string& path) {
  std::string out;
  int status = -1;
  if (FILE* p = ::popen(("qpdf --check '" + path + "' 2>&1").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    status = ::pclose(p);
  }
  // qpdf answers 0 for a sound file, 2 for errors and 3 for warnings.
  EXPECT_EQ(status, 0) << "qpdf --check " << path << ":\n" << out;
}

// The exit status is dropped, and a command that cannot be started gives an empty text. Reading by
// blocks keeps zero bytes.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Exceptions other than Fault pass through to the caller.
int faultCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const Fault& fault) {
    return fault.code();
  }
  return 0;
}

// A failed soundness check does not stop the function, so the page count is still read.
int pdfPages(const std::string& path) {
  expectSoundPdf(path);
  std::string out;
  if (FILE* p = ::popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  std::smatch m;
  return std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvale-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  // The folder sits in a private parent, so a test can check that nothing
  // escaped next to it without seeing other programs' files in /tmp.
  outer_ = tmpl;
  path_ = outer_ + "/d";
  std::filesystem::create_directory(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken rights away. They are given back from the top down, because a folder
  // must be readable before the walk can enter it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  for (auto& e : std::filesystem::recursive_directory_iterator(outer_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(outer_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty text; use exists to tell the two apart.
std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

// The default files must be in place before startUp runs; their messages go to a stream nobody
// reads.
Harness::Harness(bool runStartUp) {
  std::ostringstream quiet;
  initWorkingDirectory(dir.path(), quiet, quiet);
  if (runStartUp) startUp(sys);
}

// The machine is built before sys, so the replacement can happen inside the initializer of sys,
// which then gets a platform taken after the swap.
Harness::Harness(const FilesFactory& makeFiles, bool runStartUp)
    : sys{replaceFiles(machine, dir.path(), makeFiles)} {
  std::ostringstream quiet;
  initWorkingDirectory(dir.path(), quiet, quiet);
  if (runStartUp) startUp(sys);
}

Platform Harness::replaceFiles(HeadlessMachine& machine, const std::string& workDir, const FilesFactory& makeFiles) {
  machine.files = makeFiles(workDir);
  return machine.platform();
}

// Both outcomes arrive as exceptions out of runMenus.
bool Harness::runMenusUntilScriptEnds() {
  try {
    runMenus(sys);
  } catch (const ScriptEnded&) {
    return false;
  } catch (const ExitProgram&) {
    return true;
  }
}

std::string Harness::row(int r) const { return cp437ToUtf8(machine.screen.rowText(r), true); }

std::string Harness::rowPart(int r, int from, int to) const {
  return cp437ToUtf8(machine.screen.rowText(r, from, to), true);
}

void expectGolden(const std::string& name, const std::string& actual) {
  const std::filesystem::path dir = std::filesystem::path(KORVALE_SOURCE_DIR) / "tests" / "golden";
  const std::filesystem::path file = dir / name;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream expected;
  if (in) expected << in.rdbuf();
  if (in && expected.str() == actual) return;
  // The reference itself is left alone; an earlier candidate of the same name is overwritten.
  std::ofstream(dir / (name + ".new"), std::ios::binary) << actual;
  if (!in) {
    ADD_FAILURE() << "no reference " << file << "; candidate written to " << name
                  << ".new (see tests/golden/README.md)\n"
                  << actual;
  } else {
    ADD_FAILURE() << "output differs from " << file << "; candidate written to " << name << ".new\n"
                  << "expected:\n" << expected.str() << "actual:\n" << actual;
  }
}

#ifndef _WIN32
// (The Windows tests compare the batch commands from a script instead.)
Run runKorvale(const TempDir& dir, const std::string& args) {
  // The arguments follow the input redirection, so one of their own takes its place. The output
  // files lie in the test's directory and are removed after reading, so later looks at the
  // directory don't find them.
  const std::string command = "cd '" + dir.path() + "' && env -u KORVALE_PRINTER -u KORVALE_EDITOR '" KORVALE_BINARY_DIR
                              "/korvale' </dev/null " + args + " >.stdout 2>.stderr";
  Run r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  std::filesystem::remove(dir.file(".stdout"));
  std::filesystem::remove(dir.file(".stderr"));
  return r;
}
#endif

// Splits at \n alone, so a \r stays on its line. "a\n\nb\n" gives "a", "" and "b": the final line
// end adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace korvale::test
