// The Windows host's files: confinement to the drive's folder, names
// Windows would read otherwise, atomic replacement, stale temporary files,
// bounded reads, the lock on the working directory and program lookup.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "host/host_devices.h"
#include "host/host_folder.h"
#include "host/windows/host_env.h"
#include "host/windows/host_io.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

// Returns the code of the Fault that the action throws, or 0 when it throws nothing. Other
// exceptions pass through and fail the test.
int faultCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& f) {
    return f.code();
  }
  return 0;
}

// The names come unsorted, which is enough here because the tests only count them.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

// The drive A: is the folder A inside the temporary folder, so outside.txt lies beside the drive
// and must stay out of reach. dir has to be declared before files, whose initializer uses its
// path.
struct WindowsFiles : ::testing::Test {
  TempDir dir;
  HostFiles files{dir.path(), {}};
  void SetUp() override {
    std::filesystem::create_directories(dir.file("A/SUB"));
    dir.write("A/NAVEX07.DTA", "old");
    dir.write("outside.txt", "secret");
  }
};

TEST_F(WindowsFiles, NamesThatWouldLeaveTheDriveOrMeanSomethingElseAreRefused) {
  struct Case {
    const char* path;
    int code;
  };
  // Any ".." is answered with path not found, even in "A:\SUB\.." which would end inside the
  // drive. Names with a second colon, a trailing dot, a forward slash or a bar are bad file names.
  const Case cases[] = {
      {"A:..\\outside.txt", errc::kPathNotFound},
      {"A:SUB\\..\\..\\outside.txt", errc::kPathNotFound},
      {"A:NAVEX07.DTA:hidden", errc::kBadFileName},  // an NTFS stream of the file
      {"A:C:\\outside.txt", errc::kBadFileName},
      {"A:NAVEX07.DTA.", errc::kBadFileName},       // Windows drops a trailing dot
      {"A:NAV|X.DTA", errc::kBadFileName},
      {"A:/outside.txt", errc::kBadFileName},
      {"A:\\SUB\\..", errc::kPathNotFound},
  };
  for (const Case& c : cases) {
    // write and read must refuse with the same code. The write must do so before it creates
    // anything, which the count of names below confirms.
    EXPECT_EQ(faultCode([&] { files.write(c.path, "x"); }), c.code) << c.path;
    EXPECT_EQ(faultCode([&] { files.read(c.path); }), c.code) << c.path;
  }
  EXPECT_EQ(dir.read("outside.txt"), "secret");
  EXPECT_EQ(dir.read("A/NAVEX07.DTA"), "old");
  EXPECT_EQ(namesIn(dir.file("A")).size(), 2u);  // NAVEX07.DTA and SUB, nothing new
}

TEST_F(WindowsFiles, ALinkInsideTheDriveIsNotFollowed) {
  std::filesystem::create_directories(dir.file("elsewhere"));
  dir.write("elsewhere/NAVEX09.DTA", "theirs");
  const std::wstring link = widen(dir.file("A/LINKED"));
  const std::wstring target = widen(dir.file("elsewhere"));
  // The second flag lets Windows make the link without elevated rights when developer mode is on.
  // Where the call still fails, the test is skipped, not failed.
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "this system makes no symbolic links";
  // Wine makes the link but may not lead through it: then there is nothing to refuse.
  if (::GetFileAttributesW((link + L"\\NAVEX09.DTA").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this system does not follow its symbolic links";
  // By its name LINKED lies inside the drive, but it leads to a folder beside it. Checking the
  // text of the path is therefore not enough; the link itself has to be noticed.
  EXPECT_EQ(faultCode([&] { files.read("A:LINKED\\NAVEX09.DTA"); }), errc::kPathNotFound);
  EXPECT_EQ(faultCode([&] { files.write("A:LINKED\\NAVEX09.DTA", "ours"); }), errc::kPathNotFound);
  EXPECT_EQ(dir.read("elsewhere/NAVEX09.DTA"), "theirs");
}

// A drive folder of the working directory is never a link, at its first
// opening nor when the user turns to another drive and back (its handle is
// let go then, so another program may put a link in its place); a drive
// folder given by --drive may be one.
TEST_F(WindowsFiles, ADriveFolderOfTheWorkingDirectoryIsNeverALink) {
  std::filesystem::create_directories(dir.file("elsewhere"));
  std::filesystem::create_directories(dir.file("B"));
  const std::wstring target = widen(dir.file("elsewhere"));
  files.write("B:FIRST.DTA", "1");
  files.driveChanged('B');
  std::filesystem::rename(dir.file("B"), dir.file("B.old"));
  const std::wstring link = widen(dir.file("B"));
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "this system makes no symbolic links";
  if (::GetFileAttributesW((link + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this system does not follow its symbolic links";
  EXPECT_EQ(faultCode([&] { files.write("B:SECOND.DTA", "2"); }), errc::kDiskNotReady);
  HostFiles fresh(dir.path(), {});
  EXPECT_EQ(faultCode([&] { fresh.write("B:THIRD.DTA", "3"); }), errc::kDiskNotReady);
  EXPECT_TRUE(namesIn(dir.file("elsewhere")).empty());
  HostFiles given(dir.path(), {{'C', dir.file("B")}});
  given.write("C:GIVEN.DTA", "4");
  EXPECT_EQ(dir.read("elsewhere/GIVEN.DTA"), "4");
}

TEST_F(WindowsFiles, NamesIgnoreCaseAndTheFileIsReplacedWhole) {
  // Written in lower case, the name must hit the existing NAVEX07.DTA: the folder still holds two
  // names, and the listing shows the upper-case one.
  files.write("a:navex07.dta", "new contents");
  EXPECT_EQ(files.read("A:NAVEX07.DTA"), "new contents");
  EXPECT_EQ(namesIn(dir.file("A")).size(), 2u);  // no temporary file left
  ASSERT_EQ(files.list("a:navex*.dta").size(), 1u);
  EXPECT_EQ(files.list("a:navex*.dta")[0].name, "NAVEX07.DTA");
}

struct FailingFiles : HostFiles {
  using HostFiles::HostFiles;
  // Write calls this hook before the new contents take the old file's place, so throwing here acts
  // as a disk that fills up midway.
  void beforeWrite(const std::string&) override { throw Fault(errc::kDiskFull, "disk"); }
};

TEST_F(WindowsFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  FailingFiles failing(dir.path(), {});
  EXPECT_EQ(faultCode([&] { failing.write("A:NAVEX07.DTA", "half"); }), errc::kDiskFull);
  EXPECT_EQ(dir.read("A/NAVEX07.DTA"), "old");
  EXPECT_EQ(namesIn(dir.file("A")).size(), 2u);
}

TEST_F(WindowsFiles, StaleTemporaryFilesGoAndThoseOfARunningProcessStay) {
  // A temporary file carries the number of the process that writes it. This one names the test
  // itself, which is running, so the file must survive.
  const std::string own = ".korvale-" + std::to_string(::GetCurrentProcessId()) + "-Abc123";
  // The test counts on no process having the number 4000000, which makes this file stale.
  dir.write("A/.korvale-4000000-Xyz789", "left by a program that ended");
  dir.write("A/" + own, "being written");
  // No process number follows the prefix, so the file is not taken for a temporary one and is
  // kept; the count removed is 1.
  dir.write("A/.korvale-notours", "kept");
  EXPECT_EQ(files.removeStaleTemporaryFiles(), 1);
  EXPECT_FALSE(dir.exists("A/.korvale-4000000-Xyz789"));
  EXPECT_TRUE(dir.exists("A/" + own));
  EXPECT_TRUE(dir.exists("A/.korvale-notours"));
  // Listings never show them.
  EXPECT_TRUE(files.list("A:*").size() == 2u);
}

TEST_F(WindowsFiles, ATemporaryFileOfAnotherLiveProcessStaysUntilItEnds) {
  // Another program's save half-way: its temporary file is named by its
  // process id, and it is the owner's as long as that process runs.
  std::string program = KORVALE_STAND_IN_EDITOR;
  if (!program.empty() && program[0] == '/') program = "Z:" + program;
  std::wstring commandLine = L"stand-in";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(widen(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &startup, &child));
  ::CloseHandle(child.hThread);
  const std::string theirs = ".korvale-" + std::to_string(child.dwProcessId) + "-Live42";
  dir.write("A/" + theirs, "being written by the other program");
  EXPECT_EQ(files.removeStaleTemporaryFiles(), 0);
  EXPECT_TRUE(dir.exists("A/" + theirs));
  // Once it has ended, what it left is stale.
  ::TerminateProcess(child.hProcess, 1);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  EXPECT_EQ(files.removeStaleTemporaryFiles(), 1);
  EXPECT_FALSE(dir.exists("A/" + theirs));
  ::CloseHandle(child.hProcess);
}

TEST_F(WindowsFiles, NamesIgnoreCaseAndTheFolderIsNamedAsStored) {
  dir.write("A/SUB/IPEX07.FIX", "fixes");
  EXPECT_EQ(files.read("a:\\sub\\ipex07.fix"), "fixes");
  // The host path names the folder and file as they are stored.
  EXPECT_EQ(files.hostPath("A:\\sub\\ipex07.fix"), dir.path() + "\\A\\SUB\\IPEX07.FIX");
  files.write("A:\\sub\\ipex07.fix", "new");
  EXPECT_EQ(dir.read("A/SUB/IPEX07.FIX"), "new");
  EXPECT_EQ(namesIn(dir.file("A/SUB")).size(), 1u);
}

TEST_F(WindowsFiles, OnlySmallRegularFilesAreRead) {
  // The two files straddle the limit: kMaxFileBytes is still read, one byte more is refused.
  dir.write("A/BIG.DTA", std::string(kMaxFileBytes + 1, 'x'));
  dir.write("A/FULL.DTA", std::string(kMaxFileBytes, 'x'));
  EXPECT_EQ(faultCode([&] { files.read("A:BIG.DTA"); }), errc::kPathAccess);
  EXPECT_EQ(faultCode([&] { files.read("A:SUB"); }), errc::kPathAccess);
  EXPECT_EQ(files.read("A:FULL.DTA").size(), kMaxFileBytes);
  EXPECT_EQ(faultCode([&] { readHostFile("NUL"); }), errc::kPathAccess);  // a device
  EXPECT_EQ(faultCode([&] { files.read("A:MISSING.DTA"); }), errc::kFileNotFound);
  // Neither N: nor B: has a folder here, yet they fail differently: N: as an unavailable device,
  // B: as a drive without a disk.
  EXPECT_EQ(faultCode([&] { files.read("N:NAVEX07.DTA"); }), errc::kDeviceUnavailable);
  EXPECT_EQ(faultCode([&] { files.read("B:NAVEX07.DTA"); }), errc::kDiskNotReady);
}

// `--pdf OUT` while another program moves a file that is no PDF onto OUT
// and away again, as fast as it can: the PDF checked is the file replaced,
// so a file that is no PDF is never replaced (it comes back as it went).
TEST(WindowsOutput, AnOutputFlippedToAnotherFileNeverReplacesIt) {
  TempDir dir;
  const std::wstring out = widen(dir.file("out.pdf")), notes = widen(dir.file("notes.tmp")),
                     back = widen(dir.file("back.tmp"));
  dir.write("out.pdf", "%PDF-1.4 old\n");
  constexpr long kFlips = 2000;
  std::atomic<long> flips{0}, replaced{0};
  std::thread flipper([&] {
    while (flips.load() < kFlips) {
      dir.write("notes.tmp", "my notes\n");
      // The notes onto OUT (the PDF there goes), and back off it.
      if (!::MoveFileExW(notes.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING)) continue;
      ++flips;
      while (!::MoveFileExW(out.c_str(), back.c_str(), MOVEFILE_REPLACE_EXISTING)) std::this_thread::yield();
      if (dir.read("back.tmp") != "my notes\n") ++replaced;
      dir.write("pdf.tmp", "%PDF-1.4 old\n");
      ::MoveFileExW(widen(dir.file("pdf.tmp")).c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  });
  int written = 0, refused = 0;
  while (flips.load() < kFlips) {
    try {
      OutputFile file(dir.file("out.pdf"), OutputKind::Pdf);
      file.write("%PDF-1.4 new\n");
      file.commit();
      ++written;
    } catch (const Fault&) {
      ++refused;
    }
  }
  flipper.join();
  std::cout << "[ figures  ] " << flips.load() << " flips of OUT: " << written << " written, " << refused
            << " refused, " << replaced.load() << " files that are no PDF replaced\n";
  EXPECT_EQ(replaced.load(), 0);
  EXPECT_GT(written, 0);
}

TEST(WindowsLock, OneHolderAtATimeHoweverTheFolderIsSpelt) {
  TempDir dir;
  // Must stay alive to the end of the test, as the later locks are tried against it.
  DirectoryLock first(dir.path());
  ASSERT_EQ(first.state(), DirectoryLock::State::Held);
  std::string upper = dir.path();
  // The other spelling differs in case and gets a trailing backslash, yet must lead to the same
  // lock. The cast to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The mutex belongs to a thread: another thread stands for another program.
  DirectoryLock::State second{}, third{};
  // The lock is a temporary that lives only for this statement, and only its state is kept. join
  // comes before the check, so the result is written before it is read.
  std::thread([&] { second = DirectoryLock(upper + "\\").state(); }).join();
  EXPECT_EQ(second, DirectoryLock::State::TakenByAnother);
  TempDir other;
  std::thread([&] { third = DirectoryLock(other.path()).state(); }).join();
  EXPECT_EQ(third, DirectoryLock::State::Held);
  // A folder that does not exist is told apart from one that somebody else holds.
  EXPECT_EQ(DirectoryLock(dir.file("missing")).state(), DirectoryLock::State::NotPossible);
}

TEST(WindowsPrograms, OnlyProgramsAreStartedNeverBatchFiles) {
  TempDir dir;
  dir.write("edit.bat", "@echo off\r\n");
  dir.write("vi.exe", "MZ");
  // The batch file is there, but it is found neither by its bare name nor with its extension.
  EXPECT_EQ(findProgram("edit", dir.path()), "");
  EXPECT_EQ(findProgram("edit.bat", dir.path()), "");
  // The list is split at semicolons, a folder without the program is passed over, and .exe is
  // added to the bare name.
  EXPECT_EQ(findProgram("vi", "C:\\nowhere;" + dir.path()), dir.path() + "\\vi.exe");
  EXPECT_EQ(findProgram("vi", ";"), "");  // an empty entry is not the current folder
}

TEST(WindowsPrinter, EachFileJobIsAppendedAfterTheOnesBefore) {
  TempDir dir;
  const std::string path = dir.file("printouts.prn");
  auto print = [&](Printer& printer, const std::string& job) {
    printer.send(job);
    printer.finishJob();
    return printer.lastJobReceipt();
  };
  const std::string first = "NAVEX07 plan\r\n\f\r\n", second = "NAVEX07 form\r\n\f\r\n";
  std::unique_ptr<Printer> printer = makePrinter("file:" + path);
  const std::string shown = shownHostPath(path);  // "\\" throughout
  EXPECT_EQ(shown.find('/'), std::string::npos) << shown;
  EXPECT_EQ(print(*printer, first), "appended to " + shown);
  EXPECT_EQ(print(*printer, second), "appended to " + shown);
  EXPECT_EQ(dir.read("printouts.prn"), first + second);
  // A job that sent nothing appended nothing, and says so.
  printer->finishJob();
  EXPECT_EQ(printer->lastJobReceipt(), "");
  // The next run's printer adds to what the last one left.
  std::unique_ptr<Printer> again = makePrinter("file:" + path);
  EXPECT_EQ(print(*again, first), "appended to " + shown);
  EXPECT_EQ(dir.read("printouts.prn"), first + second + first);
  // A file that does not end as printouts do gets nothing added.
  dir.write("notes.txt", "my notes");
  std::unique_ptr<Printer> notes = makePrinter("file:" + dir.file("notes.txt"));
  EXPECT_EQ(faultCode([&] { notes->send(first); }), errc::kDeviceFault);
  EXPECT_EQ(dir.read("notes.txt"), "my notes");
}

TEST(WindowsOutput, AnOutputFileIsReplacedWholeAndNothingElseIsReplaced) {
  TempDir dir;
  dir.write("out.pdf", "%PDF-1.4 an old and longer file");
  // The new contents are shorter than the old on purpose: writing over the file in place would
  // leave the old tail behind.
  writeOutputFile(dir.file("out.pdf"), "%PDF-new", OutputKind::Pdf);
  EXPECT_EQ(dir.read("out.pdf"), "%PDF-new");
  // What is not a PDF stays, an input above all.
  dir.write("NAVEX07.DTA", "\"07\",50000,3\r\n");
  // What counts is what the existing file holds, not the new bytes, which do start like a PDF.
  EXPECT_EQ(faultCode([&] { writeOutputFile(dir.file("NAVEX07.DTA"), "%PDF-x", OutputKind::Pdf); }),
            errc::kPathAccess);
  EXPECT_EQ(dir.read("NAVEX07.DTA"), "\"07\",50000,3\r\n");
  // out.pdf is a PDF and could be replaced, so the refusal can come only from its being among the
  // inputs. An empty string means no objection.
  EXPECT_EQ(outputRefusal(dir.file("out.pdf"), OutputKind::Pdf, {dir.file("out.pdf")}),
            "the same file as the input " + dir.file("out.pdf"));
  EXPECT_EQ(outputRefusal(dir.file("new.pdf"), OutputKind::Pdf, {}), "");
  EXPECT_EQ(faultCode([&] { writeOutputFile(dir.path(), "x", OutputKind::Pdf); }), errc::kPathAccess);
  // A device takes the bytes and leaves no file, so the folder still holds just out.pdf and
  // NAVEX07.DTA.
  writeOutputFile("NUL", "into the device", OutputKind::Pdf);
  EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// The editor works on a private copy of the text, in a folder of its own;
// the text comes back as the editor left it.
struct WindowsEditor : ::testing::Test {
  TempDir dir;
  // The build passes in the path of the test editor, a program that is told through STAND_IN_EDIT
  // what to do with the file and logs its arguments.
  std::string editor = KORVALE_STAND_IN_EDITOR;
  std::string log;
  // Counted by the callbacks that the shell runs around the editor, which must come in pairs.
  int suspended = 0, resumed = 0;
  void SetUp() override {
    // The build path is a Linux one under wine: the Z: drive shows it.
    if (!editor.empty() && editor[0] == '/') editor = "Z:" + editor;
    log = dir.file("editor.log");
    ::SetEnvironmentVariableW(L"KORVALE_EDITOR_LOG", widen(log).c_str());
  }
  // A null value deletes the variable, so that no later test inherits this one's instruction.
  void TearDown() override { ::SetEnvironmentVariableW(L"STAND_IN_EDIT", nullptr); }
  // Runs one editor session. The child process inherits the environment, so the variable has to be
  // set before editText starts it. text goes in as the original and comes back as the editor left
  // it.
  bool edit(const char* how, std::string& text) {
    ::SetEnvironmentVariableW(L"STAND_IN_EDIT", widen(how).c_str());
    HostShell shell(editor + " --line 3", "", [&] { ++suspended; }, [&] { ++resumed; });
    EXPECT_TRUE(shell.editorAvailable());
    return shell.editText("IPEX07.DTA", text);
  }
};

TEST_F(WindowsEditor, TheEditorGetsAPrivateCopyAndItsChangesComeBack) {
  std::string text = "\"07\",50000,\"SP\",0\r\n";
  ASSERT_TRUE(edit("append", text));
  EXPECT_EQ(text, "\"07\",50000,\"SP\",0\r\n\"EDITED\",1\r\n");
  EXPECT_EQ(suspended, 1);
  EXPECT_EQ(resumed, 1);
  // The log has one argument per line: the two from the command line, then the path of the copy,
  // which the shell puts last.
  const std::vector<std::string> args = test::linesOf(dir.read("editor.log"));
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], "--line");
  EXPECT_EQ(args[1], "3");
  // The copy keeps the name given to editText, though its folder is a temporary one.
  EXPECT_EQ(std::filesystem::path(args[2]).filename(), "IPEX07.DTA");
  // The copy went with its folder.
  EXPECT_FALSE(std::filesystem::exists(args[2]));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(args[2]).parent_path()));
}

TEST_F(WindowsEditor, WhatTheEditorLeavesIsTheText) {
  std::string text = "\"07\",50000,\"SP\",0\r\n";
  // Leaving the file unchanged is a success too, so editText returns true.
  ASSERT_TRUE(edit("none", text));
  EXPECT_EQ(text, "\"07\",50000,\"SP\",0\r\n");
  // An emptied file is a valid result and must not be taken for a failed edit, which would bring
  // the old text back.
  ASSERT_TRUE(edit("empty", text));
  EXPECT_EQ(text, "");
}

TEST_F(WindowsEditor, AProgramThatIsNotThereIsNoEditor) {
  HostShell shell(dir.file("missing.exe"), "", nullptr, nullptr);
  EXPECT_FALSE(shell.editorAvailable());
  std::string text = "kept";
  // With no editor to start, the call returns false and leaves text alone; the null callbacks are
  // not needed.
  EXPECT_FALSE(shell.editText("IPEX07.DTA", text));
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace korvale
