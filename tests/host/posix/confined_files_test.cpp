// Files behind the drive letters against another program that works against
// them: a folder swapped for a symlink while the program saves and reads,
// and names that stand for FIFOs, devices, folders and huge files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "platform/fault.h"
#include "platform/files.h"
#include "app/menus.h"
#include "host/host_devices.h"
#include "ipex/ipex_mode.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Another program swapping the folder `real` and `swap` (a symlink to a
// folder outside the drive) as fast as it can, until stopped.
class FolderSwapper {
 public:
  FolderSwapper(std::string real, std::string swap)
      : real_(std::move(real)), swap_(std::move(swap)), thread_([this] {
          while (!stop_.load())
            if (::renameat2(AT_FDCWD, real_.c_str(), AT_FDCWD, swap_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
        }) {}
  ~FolderSwapper() { stop(); }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;
  // Stops the swapping; the number of swaps made.
  long stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return swaps_.load();
  }

 private:
  std::string real_, swap_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

std::size_t entriesIn(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

TEST(ConfinedFiles, AFolderSwappedForASymlinkDuringSavesNeverLeadsOutside) {
  TempDir work, outside;
  fs::create_directories(work.file("A/DATA"));
  fs::create_symlink(outside.path(), work.file("A/SWAP"));
  HostFiles files(work.path(), {});

  // Another program swaps the folder DATA and a symlink to a folder outside
  // the drive, as fast as it can, while this one saves and reads.
  FolderSwapper swapper(work.file("A/DATA"), work.file("A/SWAP"));
  constexpr int kTries = 1000;
  int saved = 0, refused = 0, read = 0;
  for (int i = 0; i < kTries; ++i) {
    for (const char* path : {"A:\\DATA\\NAVEX07.DTA", "A:DATA\\NAVEX08.DTA"}) {
      try {
        files.write(path, "\"07\",1,1,0,0,90,\"10:00:00\",5,4\r\n90,10\r\n");
        ++saved;
      } catch (const Fault& f) {
        EXPECT_EQ(f.code(), errc::kPathNotFound) << f.what();
        ++refused;
      }
    }
    try {
      files.read("A:\\DATA\\NAVEX07.DTA");
      ++read;
    } catch (const Fault& f) {
      EXPECT_TRUE(f.code() == errc::kPathNotFound || f.code() == errc::kFileNotFound) << f.what();
    }
  }
  const long swaps = swapper.stop();
  std::cout << "[ figures  ] " << 2 * kTries << " saves during " << swaps << " swaps: " << saved
            << " saved inside the drive, " << refused << " refused (76), " << entriesIn(outside.path())
            << " files outside; " << read << " of " << kTries << " reads\n";
  EXPECT_GT(swaps, 1000);
  EXPECT_GT(saved, 0);
  EXPECT_GT(refused, 0);  // both sides of the race were met
  // Nothing reached the folder outside, and the real folder holds the two
  // exercise files and no temporary file.
  EXPECT_EQ(entriesIn(outside.path()), 0u);
  const std::string real = fs::is_symlink(work.file("A/DATA")) ? work.file("A/SWAP") : work.file("A/DATA");
  EXPECT_EQ(entriesIn(real), 2u);
  EXPECT_TRUE(fs::exists(real + "/NAVEX07.DTA"));
  EXPECT_TRUE(fs::exists(real + "/NAVEX08.DTA"));
}

// The drive's own folder, a folder given by --drive and the working
// directory itself swapped for a symlink to a folder outside, as fast as
// another program can, while this one saves (after its start, as in the
// program): every save lands in the folder that was there at the start.
TEST(ConfinedFiles, TheDriveAndWorkingFoldersSwappedForSymlinksNeverLeadOutside) {
  struct Case {
    const char* what;
    const char* swapped;  // the folder swapped, inside the test's parent folder
    const char* work;     // the working directory there
    std::map<char, std::string> drives;
    const char* folder;   // the folder of the saves, as the program names it
  } cases[] = {
      {"the drive folder inside the working directory", "work/A", "work", {}, "A:"},
      {"a folder given by --drive", "drive", "work", {{'B', "drive"}}, "B:"},
      {"the working directory", "work", "work", {}, ""},
      {"a folder in the working directory (RECOVERY)", "work", "work", {}, "RECOVERY\\"},
  };
  constexpr int kTries = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir parent, outside;
    fs::create_directories(parent.file("work/A"));
    fs::create_directories(parent.file("drive"));
    fs::create_directories(parent.file("work/RECOVERY"));
    fs::create_directories(outside.file("RECOVERY"));
    std::map<char, std::string> drives;
    for (const auto& [letter, dir] : c.drives) drives[letter] = parent.file(dir);
    HostFiles files(parent.file(c.work), drives);
    files.removeStaleTemporaryFiles();  // start-up
    const std::string real = parent.file(c.swapped), swap = parent.file("swap");
    fs::create_symlink(outside.path(), swap);

    FolderSwapper swapper(real, swap);
    int saved = 0;
    for (int i = 0; i < kTries; ++i) {
      try {
        files.write(std::string(c.folder) + "N" + std::to_string(i) + ".DTA", "\"07\",1,1,0,0,90,\"10:00:00\",5,4\r\n");
        ++saved;
      } catch (const Fault&) {
      }
    }
    const long swaps = swapper.stop();
    std::size_t outsideFiles = 0;
    for (const auto& e : fs::recursive_directory_iterator(outside.path())) outsideFiles += e.is_regular_file();
    std::cout << "[ figures  ] " << c.what << ": " << kTries << " saves during " << swaps << " swaps, "
              << saved << " saved, " << outsideFiles << " written outside\n";
    EXPECT_GT(swaps, 100);
    EXPECT_EQ(outsideFiles, 0u);
    EXPECT_EQ(saved, kTries);
  }
}

// A drive folder of the working directory opened again (the user turned to
// another drive and back) is never a symlink, whoever put one there
// meanwhile: the save is refused and nothing lands outside. A folder given
// by --drive is the user's own and may be one.
TEST(ConfinedFiles, ADriveOpenedAgainIsNeverASymlinkInTheWorkingDirectory) {
  TempDir parent, outside;
  fs::create_directories(parent.file("work/B"));
  fs::create_symlink(outside.path(), parent.file("given"));
  HostFiles files(parent.file("work"), {{'C', parent.file("given")}});
  files.write("B:FIRST.DTA", "1");
  fs::rename(parent.file("work/B"), parent.file("work/B.old"));
  fs::create_symlink(outside.path(), parent.file("work/B"));
  files.driveChanged('B');
  try {
    files.write("B:SECOND.DTA", "2");
    ADD_FAILURE() << "saved through a symlink";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code(), errc::kDiskNotReady) << f.what();
  }
  EXPECT_FALSE(files.exists("B:FIRST.DTA"));
  EXPECT_EQ(entriesIn(outside.path()), 0u);
  // The first opening refuses it too.
  HostFiles fresh(parent.file("work"), {});
  EXPECT_THROW(fresh.write("B:THIRD.DTA", "3"), Fault);
  EXPECT_EQ(entriesIn(outside.path()), 0u);
  // A drive named on the command line follows its symlink.
  files.write("C:GIVEN.DTA", "4");
  EXPECT_TRUE(fs::exists(outside.file("GIVEN.DTA")));
}

// Saves alternating between A: and B:, each turn opening the drive again as
// an answer naming the other letter does, while another program swaps W/B
// for a symlink to a folder outside as fast as it can: no save lands
// outside, and every one shown as saved is in the drive's folder.
TEST(ConfinedFiles, SavesAlternatingBetweenTwoDrivesWithOneSwappedNeverLeadOutside) {
  TempDir work, outside;
  fs::create_directories(work.file("A"));
  fs::create_directories(work.file("B"));
  fs::create_symlink(outside.path(), work.file("swap"));
  HostFiles files(work.path(), {});
  FolderSwapper swapper(work.file("B"), work.file("swap"));
  constexpr int kSaves = 1000;
  int savedB = 0, refusedB = 0;
  for (int i = 0; i < kSaves; ++i) {
    const char letter = i % 2 == 0 ? 'A' : 'B';
    files.driveChanged(letter);
    try {
      files.write(std::string(1, letter) + ":N" + std::to_string(i) + ".DTA", "\"07\",1,1,0,0,90,\"10:00:00\",5,4\r\n");
      if (letter == 'B') ++savedB;
    } catch (const Fault& f) {
      EXPECT_EQ(letter, 'B') << f.what();
      ++refusedB;
    }
  }
  const long swaps = swapper.stop();
  const std::string real = fs::is_symlink(work.file("B")) ? work.file("swap") : work.file("B");
  std::cout << "[ figures  ] " << kSaves << " saves alternating A: and B: during " << swaps << " swaps of B: "
            << savedB << " saved to B:, " << refusedB << " refused, " << entriesIn(outside.path())
            << " written outside\n";
  EXPECT_GT(swaps, 100);
  EXPECT_EQ(entriesIn(outside.path()), 0u);
  EXPECT_EQ(entriesIn(real), static_cast<std::size_t>(savedB));
  EXPECT_EQ(entriesIn(work.file("A")), static_cast<std::size_t>(kSaves / 2));
}

// `korvale plan --pdf OUT` while another program flips OUT between a real
// PDF and a symlink to a file that is no PDF, as fast as it can: the file
// that is checked is the file that is replaced, so the other file is never
// replaced (each output is a PDF written whole or refused).
TEST(ConfinedFiles, AnOutputFlippedBetweenAPdfAndASymlinkNeverReplacesAnotherFile) {
  TempDir dir;
  const std::string notes = "my notes, not a printout\n";
  dir.write("notes.txt", notes);
  dir.write("pdf.tmp", "%PDF-1.4 old\n");
  const std::string out = dir.file("out.pdf");
  fs::copy_file(dir.file("pdf.tmp"), out);
  constexpr long kFlips = 10000;
  std::atomic<long> flips{0};
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    const std::string link = dir.file("link.tmp"), pdf = dir.file("pdf.tmp");
    while (!stop.load() && flips.load() < kFlips) {
      if (::symlink("notes.txt", link.c_str()) == 0 && ::rename(link.c_str(), out.c_str()) == 0) ++flips;
      std::FILE* f = std::fopen(pdf.c_str(), "wb");
      if (f != nullptr) {
        std::fputs("%PDF-1.4 old\n", f);
        std::fclose(f);
        if (::rename(pdf.c_str(), out.c_str()) == 0) ++flips;
      }
    }
  });
  int written = 0, refused = 0;
  long notesReplaced = 0;
  while (flips.load() < kFlips) {
    try {
      OutputFile file(out, OutputKind::Pdf);
      file.write("%PDF-1.4 new\n%%EOF\n");
      file.commit();
      ++written;
    } catch (const Fault&) {
      ++refused;
    }
    if (dir.read("notes.txt") != notes) {
      ++notesReplaced;
      dir.write("notes.txt", notes);
    }
  }
  stop = true;
  flipper.join();
  std::cout << "[ figures  ] " << flips.load() << " flips of OUT: " << written << " PDFs written, " << refused
            << " refused, " << notesReplaced << " non-PDF files replaced\n";
  EXPECT_EQ(notesReplaced, 0);
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0);  // both sides of the race were met
}

// CHANGE in IPEX mode while the drive's folder is swapped for a symlink to
// a folder outside as fast as another program can: every edit (a real
// editor program that adds a line) goes to the list inside the drive, none
// outside, and none is lost.
TEST(ConfinedFiles, EditsOfTheStoredListStayInsideTheDriveWhileItsFolderIsSwapped) {
  test::Harness h;
  TempDir outside, tools;
  tools.write("editor", "#!/bin/sh\nprintf 'x\\r\\n' >>\"$1\"\n");
  ::chmod(tools.file("editor").c_str(), 0755);
  HostShell editor(tools.file("editor"), "", {}, {});
  System sys(Platform{h.machine.screen, h.machine.keyboard, h.machine.clock, h.machine.speaker, h.machine.printer,
                      *h.machine.files, editor});
  startUp(sys);
  sys.ex.navexIdent = "07";
  sys.run.dataDrive = "A:";
  h.dir.write("A/IPEX07.DTA", "\"07\",500000,\"SP\",0\r\n");
  editIpexList(sys);  // the drive is in use from here on

  const std::string real = h.dir.file("A"), swap = h.dir.file("swap");
  fs::create_symlink(outside.path(), swap);
  FolderSwapper swapper(real, swap);
  constexpr int kTries = 1000;
  for (int i = 0; i < kTries; ++i) editIpexList(sys);
  const long swaps = swapper.stop();
  const std::string inside = fs::is_symlink(real) ? swap : real;
  const std::size_t outsideFiles = entriesIn(outside.path());
  const std::string list = h.dir.read(inside.substr(h.dir.path().size() + 1) + "/IPEX07.DTA");
  const auto edits = static_cast<int>(std::count(list.begin(), list.end(), '\n')) - 1;
  std::cout << "[ figures  ] " << kTries << " edits during " << swaps << " swaps: " << edits
            << " in the list inside the drive, " << outsideFiles << " files outside\n";
  EXPECT_GT(swaps, 100);
  EXPECT_EQ(outsideFiles, 0u);
  EXPECT_EQ(edits, kTries + 1);
}

// Names the program reads that are not small regular files.
struct Hostile {
  const char* what;
  // Makes it at `path`; false when this machine cannot (a device as non-root).
  std::function<bool(const std::string& path)> make;
};

const Hostile kHostile[] = {
    {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
    {"a device (like /dev/zero)",
     [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }},
    {"a folder", [](const std::string& p) { return fs::create_directory(p); }},
    {"a sparse 4 GB file",
     [](const std::string& p) {
       int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
       bool ok = fd >= 0 && ::ftruncate(fd, off_t{4} << 30) == 0;
       if (fd >= 0) ::close(fd);
       return ok;
     }},
    {"a file one byte over the limit",
     [](const std::string& p) {
       std::FILE* f = std::fopen(p.c_str(), "wb");
       if (!f) return false;
       std::string bytes(kMaxFileBytes + 1, '1');
       bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
       return std::fclose(f) == 0 && ok;
     }},
};

template <typename F>
std::pair<int, double> faultAndMs(F&& f) {
  auto start = std::chrono::steady_clock::now();
  int code = 0;
  try {
    f();
  } catch (const Fault& fault) {
    code = fault.code();
  }
  return {code, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()};
}

TEST(ConfinedFiles, EveryReaderRefusesWhatIsNoSmallRegularFileAtOnce) {
  // Each file the program reads, by the name it reads it under.
  struct Reader {
    const char* name;      // the host name in the working directory
    const char* asRead;    // the program's name for it (empty: a host path for the batch reader)
  } readers[] = {
      {"A/NAVEX07.DTA", "A:NAVEX07.DTA"},  // exercise file on a drive
      {"SETUP1.KVL", "SETUP1.KVL"},        // settings
      {"KVL_BKGR.BLD", "KVL_BKGR.BLD"},    // screen image
      {"G.BLD", "G.BLD"},                  // screen save
      {"IPEX07.TMP", "IPEX07.TMP"},        // fix list
      {"IPEXLST.TMP", "IPEXLST.TMP"},      // interpolation list
      {"batch.DTA", ""},                   // a file named to korvale plan
  };
  double slowest = 0;
  for (const Hostile& h : kHostile) {
    for (const Reader& r : readers) {
      SCOPED_TRACE(std::string(h.what) + " as " + r.name);
      TempDir work;
      fs::create_directory(work.file("A"));
      if (!h.make(work.file(r.name))) {
        std::cout << "[ skipped  ] " << h.what << ": cannot be made here\n";
        break;
      }
      HostFiles files(work.path(), {});
      auto [code, ms] = faultAndMs([&] {
        if (*r.asRead) {
          files.read(r.asRead);
        } else {
          readHostFile(work.file(r.name));
        }
      });
      EXPECT_EQ(code, errc::kPathAccess);
      EXPECT_LT(ms, 1000.0);
      slowest = std::max(slowest, ms);
    }
  }
  // A symlink to /dev/zero in a drive is refused as a symlink, and the batch
  // reader, which follows symlinks, refuses the device behind it.
  TempDir work;
  fs::create_directory(work.file("A"));
  fs::create_symlink("/dev/zero", work.file("A/NAVEX07.DTA"));
  HostFiles files(work.path(), {});
  EXPECT_EQ(faultAndMs([&] { files.read("A:NAVEX07.DTA"); }).first, errc::kFileNotFound);
  auto [code, ms] = faultAndMs([&] { readHostFile("/dev/zero"); });
  EXPECT_EQ(code, errc::kPathAccess);
  slowest = std::max(slowest, ms);
  std::cout << "[ figures  ] slowest refusal " << slowest << " ms\n";
  // A file of exactly the limit is still read.
  work.write("A/NAVEX08.DTA", std::string(kMaxFileBytes, '1'));
  EXPECT_EQ(files.read("A:NAVEX08.DTA").size(), kMaxFileBytes);
}

}  // namespace
}  // namespace korvale
