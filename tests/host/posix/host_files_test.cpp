// The host file system behind the drive letters: names stay inside their
// drive's directory, and a write replaces a file whole or not at all.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/fault.h"
#include "support/failing_files.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::faultCode;

using test::FailingFiles;

struct HostFilesTest : ::testing::Test {
  TempDir work;
  TempDir outside;
  HostFilesTest() {
    fs::create_directory(work.file("A"));
    fs::create_directory(work.file("A/DATA"));
  }
};

TEST_F(HostFilesTest, DriveTextsReachTheirDirectories) {
  HostFiles files(work.path(), {{'B', outside.path()}});
  files.write("A:NAVEX07.DTA", "a");
  files.write("a:\\DATA\\NAVEX08.DTA", "b");
  files.write("b:NAVEX09.DTA", "c");
  EXPECT_EQ(work.read("A/NAVEX07.DTA"), "a");
  EXPECT_EQ(work.read("A/DATA/NAVEX08.DTA"), "b");
  EXPECT_EQ(outside.read("NAVEX09.DTA"), "c");
  // Names and folders are found whatever their case.
  EXPECT_EQ(files.read("A:\\data\\navex08.dta"), "b");
  EXPECT_EQ(files.read("B:NAVEX09.DTA"), "c");
}

// A drive is the folder that was there when it was first used, until the
// user turns to another drive and back; a drive folder that was removed is
// looked up again.
TEST_F(HostFilesTest, ADriveStaysTheFolderItWasUntilTheUserTurnsToAnother) {
  HostFiles files(work.path(), {});
  files.write("A:ONE.DTA", "1");
  fs::rename(work.file("A"), work.file("A.old"));
  fs::create_directory(work.file("A"));
  files.write("A:TWO.DTA", "2");
  EXPECT_TRUE(work.exists("A.old/TWO.DTA"));
  EXPECT_FALSE(work.exists("A/TWO.DTA"));
  files.driveChanged('a');
  files.write("A:THREE.DTA", "3");
  EXPECT_TRUE(work.exists("A/THREE.DTA"));

  fs::remove_all(work.file("A"));
  fs::create_directory(work.file("A"));
  files.write("A:FOUR.DTA", "4");
  EXPECT_TRUE(work.exists("A/FOUR.DTA"));
}

// The next start cleans every folder a save has written to, however deep,
// and leaves folders no save wrote to (and files of running programs) alone.
TEST_F(HostFilesTest, TheNextStartCleansTheFoldersSavesWroteTo) {
  fs::create_directories(work.file("A/DATA/DEEP"));
  fs::create_directories(work.file("A/OTHER"));
  fs::create_directories(work.file("RECOVERY"));
  {
    HostFiles files(work.path(), {});
    files.write("A:\\DATA\\DEEP\\NAVEX07.DTA", "x");
    files.write("RECOVERY\\NAVEX07-1.DTA", "x");
  }
  // What a save killed half-way leaves: a temporary file of a process that
  // no longer runs (pid numbers never reach 4194305).
  const char* stale = ".korvale-4194305-AbCdEf";
  const std::string live = ".korvale-" + std::to_string(::getpid()) + "-AbCdEf";
  for (const char* folder : {"A/DATA/DEEP", "RECOVERY", "A/OTHER"}) {
    work.write(std::string(folder) + "/" + stale, "partial");
    work.write(std::string(folder) + "/" + live, "partial");
  }
  HostFiles next(work.path(), {});
  EXPECT_EQ(next.removeStaleTemporaryFiles(), 2);
  EXPECT_FALSE(work.exists(std::string("A/DATA/DEEP/") + stale));
  EXPECT_FALSE(work.exists(std::string("RECOVERY/") + stale));
  EXPECT_TRUE(work.exists(std::string("A/OTHER/") + stale));  // never written to by a save
  for (const char* folder : {"A/DATA/DEEP", "RECOVERY"}) EXPECT_TRUE(work.exists(std::string(folder) + "/" + live));
  // Cleaned, the folders leave the list until a save writes there again.
  work.write(std::string("A/DATA/DEEP/") + stale, "partial");
  EXPECT_EQ(HostFiles(work.path(), {}).removeStaleTemporaryFiles(), 0);
  next.write("A:\\DATA\\DEEP\\NAVEX08.DTA", "y");
  work.write(std::string("A/DATA/DEEP/") + stale, "partial");
  EXPECT_EQ(HostFiles(work.path(), {}).removeStaleTemporaryFiles(), 1);
}

TEST_F(HostFilesTest, NamesThatLeaveTheDriveAreRefused) {
  HostFiles files(work.path(), {});
  fs::create_symlink(outside.path(), work.file("A/OUT"));
  outside.write("SECRET.DTA", "x");
  struct Case {
    const char* path;
    int code;
  } cases[] = {
      {"A:..\\NAVEX07.DTA", errc::kPathNotFound},
      {"A:\\..\\NAVEX07.DTA", errc::kPathNotFound},
      {"A:\\DATA\\..\\..\\NAVEX07.DTA", errc::kPathNotFound},
      {"A:..", errc::kPathNotFound},
      {"A:\\OUT\\NAVEX07.DTA", errc::kPathNotFound},
      {"A:/tmp/NAVEX07.DTA", errc::kBadFileName},
      {"A:NAVEX/.DTA", errc::kBadFileName},
      {"/tmp/NAVEX07.DTA", errc::kBadFileName},
      {"..\\NAVEX07.DTA", errc::kPathNotFound},
      {"Z:NAVEX07.DTA", errc::kDeviceUnavailable},
      {"N:NAVEX07.DTA", errc::kDeviceUnavailable},  // the letters end at M
      {"M:NAVEX07.DTA", errc::kDiskNotReady},
      {"C:NAVEX07.DTA", errc::kDiskNotReady},  // no directory behind C
  };
  for (const Case& c : cases) {
    EXPECT_EQ(faultCode([&] { files.write(c.path, "bad"); }), c.code) << c.path;
    EXPECT_NE(faultCode([&] { files.read(c.path); }), 0) << c.path;
  }
  EXPECT_EQ(faultCode([&] { files.read("A:\\OUT\\SECRET.DTA"); }), errc::kPathNotFound);
  EXPECT_EQ(faultCode([&] { files.list("A:\\OUT\\*.DTA"); }), errc::kPathNotFound);
  // Nothing was written anywhere but where it belongs.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator{}), 1);
  EXPECT_FALSE(work.exists("NAVEX07.DTA"));
  EXPECT_FALSE(fs::exists(fs::path(work.path()).parent_path() / "NAVEX07.DTA"));
}

TEST_F(HostFilesTest, ASymlinkedFileIsNeitherReadNorWrittenThrough) {
  HostFiles files(work.path(), {});
  outside.write("TARGET", "keep");
  fs::create_symlink(outside.file("TARGET"), work.file("A/NAVEX07.DTA"));
  EXPECT_EQ(faultCode([&] { files.read("A:NAVEX07.DTA"); }), errc::kFileNotFound);
  EXPECT_EQ(faultCode([&] { files.write("A:NAVEX07.DTA", "new"); }), errc::kPathAccess);
  EXPECT_EQ(outside.read("TARGET"), "keep");
}

TEST_F(HostFilesTest, AFailedWriteLeavesTheOldFileAndNoLeftovers) {
  FailingFiles files(work.path(), {});
  files.write("A:NAVEX07.DTA", "old contents");
  for (int error : {ENOSPC, EROFS, EIO}) {
    files.failures = 1;
    files.error = error;
    EXPECT_EQ(faultCode([&] { files.write("A:NAVEX07.DTA", "new contents"); }), faultCodeForErrno(error));
    EXPECT_EQ(work.read("A/NAVEX07.DTA"), "old contents");
  }
  // Only the file itself: no temporary file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(work.file("A")), fs::directory_iterator{}), 2);  // + DATA
  files.write("A:NAVEX07.DTA", "new contents");
  EXPECT_EQ(work.read("A/NAVEX07.DTA"), "new contents");
  EXPECT_EQ(fs::status(work.file("A/NAVEX07.DTA")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(HostFilesTest, AReadOnlyDirectoryRefusesTheWrite) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  HostFiles files(work.path(), {});
  files.write("A:NAVEX07.DTA", "old");
  fs::permissions(work.file("A"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(faultCode([&] { files.write("A:NAVEX07.DTA", "new"); }), errc::kPathAccess);
  fs::permissions(work.file("A"), fs::perms::owner_all);
  EXPECT_EQ(work.read("A/NAVEX07.DTA"), "old");
}

TEST_F(HostFilesTest, ListingMatchesThePatternAndHidesTemporaryFiles) {
  HostFiles files(work.path(), {});
  for (const char* n : {"NAVEX07.DTA", "navex08.dta", "IPEX07.DTA", ".korvale-abc123", "NAVEX09.TXT"})
    work.write(std::string("A/") + n, "x");
  std::vector<std::string> names;
  for (const DirEntry& e : files.list("A:NAVEX*.DTA")) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NAVEX07.DTA", "navex08.dta"}));
  EXPECT_TRUE(files.list("A:XYZ*.DTA").empty());
  EXPECT_GT(files.freeBytes("A:NAVEX*.DTA"), 0u);
  // Every name shows but the hidden ones (our temporary files among them).
  EXPECT_EQ(files.list("A:*").size(), 5u);  // four files and the folder DATA
}

TEST_F(HostFilesTest, AFolderIsMadeOnceAndNeverOverAFile) {
  HostFiles files(work.path(), {});
  files.makeFolder("A:\\NEW");
  files.makeFolder("a:\\new");  // there already: kept
  EXPECT_TRUE(fs::is_directory(work.file("A/NEW")));
  work.write("A/NAVEX07.DTA", "x");
  EXPECT_EQ(faultCode([&] { files.makeFolder("A:NAVEX07.DTA"); }), errc::kPathNotFound);
  EXPECT_EQ(work.read("A/NAVEX07.DTA"), "x");
}

}  // namespace
}  // namespace korvale
