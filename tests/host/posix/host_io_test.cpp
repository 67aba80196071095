// The host I/O layer: descriptors closed exactly once, whole reads and
// writes, and files that are replaced whole or not at all.
#include "host/posix/host_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/fault.h"
#include "platform/files.h"
#include "host/host_devices.h"
#include "host/printer_sinks.h"
#include "support/test_support.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
int openDevNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes that show a lost, doubled or shifted piece: no two 64 KB blocks alike.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return bytes;
}

using test::faultCode;

// Lowers the limit on file sizes while it lives: a write across it stops
// short and the next one fails with EFBIG, a real failure half-way through a
// file, as on a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &savedAction_);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
  }

 private:
  rlimit saved_{};
  struct sigaction savedAction_{};
};

TEST(Fd, ClosesItsDescriptorExactlyOnce) {
  // A descriptor closed twice closes whatever got its number in between: each
  // case frees the number, has it given out again, and ends the Fd objects.
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a moved-from Fd owns nothing",
       [] {
         int n = openDevNull();
         int again = -1;
         {
           Fd a(n);
           Fd b(std::move(a));
           EXPECT_FALSE(a.valid());
           EXPECT_EQ(b.get(), n);
           b.reset();
           EXPECT_FALSE(isOpen(n));
           again = openDevNull();
           ASSERT_EQ(again, n);
         }
         EXPECT_TRUE(isOpen(again));
         ::close(again);
       }},
      {"close() reports, then the destructor does nothing",
       [] {
         int n = openDevNull();
         int again = -1;
         {
           Fd a(n);
           EXPECT_EQ(a.close(), 0);
           EXPECT_FALSE(a.valid());
           EXPECT_EQ(a.close(), 0);  // nothing held: nothing to close
           again = openDevNull();
           ASSERT_EQ(again, n);
         }
         EXPECT_TRUE(isOpen(again));
         ::close(again);
       }},
      {"move assignment closes what the target held",
       [] {
         int first = openDevNull(), second = openDevNull();
         int again = -1;
         {
           Fd a(first), b(second);
           a = std::move(b);
           EXPECT_FALSE(isOpen(first));
           EXPECT_TRUE(isOpen(second));
           again = openDevNull();
           ASSERT_EQ(again, first);
           Fd& same = a;
           a = std::move(same);  // onto itself: still held
           EXPECT_TRUE(isOpen(second));
         }
         EXPECT_FALSE(isOpen(second));
         EXPECT_TRUE(isOpen(again));
         ::close(again);
       }},
      {"release gives the descriptor up",
       [] {
         int n = openDevNull();
         { Fd a(n); EXPECT_EQ(a.release(), n); }
         EXPECT_TRUE(isOpen(n));
         ::close(n);
       }},
      {"a failed close is reported once",
       [] {
         int n = openDevNull();
         Fd a(n);
         ::close(n);  // closed behind its back
         EXPECT_EQ(a.close(), EBADF);
         EXPECT_FALSE(a.valid());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.run();
  }
}

TEST(ReadAll, ReadsLargeFilesAndPipesWhole) {
  TempDir dir;
  const std::string big = pattern(3 * 1024 * 1024 + 123);  // not a whole number of reads
  dir.write("big", big);
  Fd file(::open(dir.file("big").c_str(), O_RDONLY | O_CLOEXEC));
  std::string bytes = "kept:";
  ASSERT_EQ(readAll(file.get(), bytes), 0);
  EXPECT_EQ(bytes.size(), 5 + big.size());
  EXPECT_TRUE(bytes == "kept:" + big);

  // A pipe has no size to go by and comes in pieces.
  Pipe pipe = openPipe();
  std::thread writer([&] {
    for (std::size_t at = 0; at < big.size(); at += 100000)
      EXPECT_EQ(writeAll(pipe.writeEnd.get(), std::string_view(big).substr(at, 100000)), 0);
    pipe.writeEnd.reset();
  });
  std::string piped;
  EXPECT_EQ(readAll(pipe.readEnd.get(), piped), 0);
  writer.join();
  EXPECT_TRUE(piped == big);

  Fd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string none;
  EXPECT_EQ(readAll(folder.get(), none), EISDIR);
}

std::atomic<int> gInterruptions{0};
extern "C" void countInterruption(int) { ++gInterruptions; }

TEST(WriteAll, ShortWritesAndInterruptionsLoseNoByte) {
  // A signal that lands while a write to a full pipe waits ends that write
  // short (or with EINTR); writeAll goes on from the first byte not taken.
  struct sigaction count{}, saved{};
  count.sa_handler = countInterruption;  // no SA_RESTART
  ::sigaction(SIGUSR1, &count, &saved);
  gInterruptions = 0;
  const std::string data = pattern(2 * 1024 * 1024);
  Pipe pipe = openPipe();
  const pthread_t writerThread = ::pthread_self();
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writer waits on a full pipe now
    ::pthread_kill(writerThread, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readAll(pipe.readEnd.get(), received), 0);
  });
  EXPECT_EQ(writeAll(pipe.writeEnd.get(), data), 0);
  pipe.writeEnd.reset();
  reader.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_EQ(gInterruptions, 1);
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);

  // A write that stops short and then fails reports the failure; what was
  // taken is the start of the bytes.
  TempDir dir;
  Fd file(::open(dir.file("limited").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  {
    FileSizeLimit limit(100000);
    EXPECT_EQ(writeAll(file.get(), data), EFBIG);
  }
  EXPECT_TRUE(dir.read("limited") == data.substr(0, 100000));
}

TEST(AtomicFile, AFolderNamedAsAFileIsNeverReplaced) {
  // "DIR/" names the folder itself: no file takes its place, and the bytes
  // written for it leave no temporary file behind.
  TempDir dir;
  fs::create_directory(dir.file("A"));
  EXPECT_EQ(faultCode([&] { writeHostFileAtomically(dir.file("A") + "/", "x"); }), faultCodeForErrno(ENOTDIR));
  EXPECT_EQ(faultCode([&] { writeOutputFile(dir.file("A") + "/", "%PDF-x", OutputKind::Pdf); }),
            faultCodeForErrno(EISDIR));
  EXPECT_TRUE(fs::is_directory(dir.file("A")));
  EXPECT_TRUE(fs::is_empty(dir.file("A")));
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  // Every writer of the program, failing half-way through its bytes.
  const std::string tooBig = pattern(200000);
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> write;
    int code;
  } cases[] = {
      {"exercise file", [&](const TempDir& d) { HostFiles(d.path(), {}).write("A:NAVEX07.DTA", tooBig); },
       faultCodeForErrno(EFBIG)},
      {"PDF of the batch commands",
       [&](const TempDir& d) { writeHostFileAtomically(d.file("A/NAVEX07.DTA"), tooBig); },
       faultCodeForErrno(EFBIG)},
      // A printer with no room left is out of paper.
      {"numbered printout", [&](const TempDir& d) { writeNumberedPrintout(d.file("A"), "txt", tooBig); },
       errc::kOutOfPaper},
      {"the atomic file itself",
       [&](const TempDir& d) {
         AtomicFile file(openDirectory(d.file("A")));
         file.write(tooBig);
         file.replace("NAVEX07.DTA");
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir.file("A"));
    dir.write("A/NAVEX07.DTA", "old contents");
    dir.write("A/korvale-0001.txt", "old printout");
    const auto before = namesIn(dir.file("A"));
    {
      FileSizeLimit limit(65536);
      if (c.code != 0) {
        EXPECT_EQ(faultCode([&] { c.write(dir); }), c.code);
      } else {
        try {
          c.write(dir);
          ADD_FAILURE() << "no error";
        } catch (const HostError& e) {
          EXPECT_EQ(e.error(), EFBIG);
        }
      }
    }
    EXPECT_EQ(dir.read("A/NAVEX07.DTA"), "old contents");
    EXPECT_EQ(dir.read("A/korvale-0001.txt"), "old printout");
    EXPECT_EQ(namesIn(dir.file("A")), before);
  }
}

// Restores the default choice of unnamed temporary files on the way out.
struct UnnamedFiles {
  explicit UnnamedFiles(bool allowed) { AtomicFile::setUnnamedFiles(allowed); }
  ~UnnamedFiles() { AtomicFile::setUnnamedFiles(true); }
};

TEST(AtomicFile, NothingAppearsUntilItHasItsName) {
  // Where the file system has unnamed files, nothing shows at all; else a
  // name hidden by its dot that carries the owner's process id.
  const std::string ownTemp = ".korvale-" + std::to_string(::getpid()) + "-";
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    UnnamedFiles mode(unnamed);
    TempDir dir;
    dir.write("NAVEX07.DTA", "old");
    for (bool named : {false, true}) {
      AtomicFile file(openDirectory(dir.path()));
      file.write("new");
      std::vector<std::string> names = namesIn(dir.path());
      if (unnamed) {
        EXPECT_EQ(names, std::vector<std::string>{"NAVEX07.DTA"});
      } else {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].rfind(ownTemp, 0), 0u) << names[0];
      }
      if (named) file.replace("NAVEX07.DTA");
    }  // the first one dropped without a name, the second one named
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"NAVEX07.DTA"});
    EXPECT_EQ(dir.read("NAVEX07.DTA"), "new");
  }
}

// The id of a process that has ended.
pid_t endedProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(AtomicFile, StaleTemporaryFilesAreRemovedAndLiveOnesKept) {
  TempDir dir;
  const std::string dead = std::to_string(endedProcess());
  const std::string own = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool stays;
  } cases[] = {
      {".korvale-" + dead + "-aB3xYz", false},  // its program was killed
      {".korvale-abc123", false},                // an earlier version's name
      {".korvale-" + own + "-aB3xYz", true},     // this program's own
      {".korvale-1-aB3xYz", true},               // a running process (init)
      {".korvale-" + dead, true},                // not a temporary name
      {"korvale-0001.txt", true},
      {"NAVEX07.DTA", true},
      {".profile", true},
  };
  for (const Case& c : cases) dir.write(c.name, "x");
  fs::create_directory(dir.file(".korvale-" + dead + "-folder"));  // only files go
  EXPECT_EQ(removeStaleTemporaryFiles(openDirectory(dir.path())), 2);
  for (const Case& c : cases) EXPECT_EQ(dir.exists(c.name), c.stays) << c.name;
  EXPECT_TRUE(dir.exists(".korvale-" + dead + "-folder"));
}

TEST(AtomicFile, WorksInTheDirectoryOfItsDescriptor) {
  // Renaming the folder after it was opened moves the target with it: the
  // file goes where the descriptor points, whatever the path now names.
  TempDir dir;
  fs::create_directory(dir.file("A"));
  dir.write("A/NAVEX07.DTA", "old");
  Fd folder = openDirectory(dir.file("A"));
  fs::rename(dir.file("A"), dir.file("MOVED"));
  const mode_t savedMask = ::umask(077);
  {
    AtomicFile file(std::move(folder));
    file.write("new");
    file.replace("NAVEX07.DTA");
  }
  ::umask(savedMask);
  EXPECT_FALSE(dir.exists("A"));
  EXPECT_EQ(namesIn(dir.file("MOVED")), std::vector<std::string>{"NAVEX07.DTA"});
  EXPECT_EQ(dir.read("MOVED/NAVEX07.DTA"), "new");
  // The program's files are 0644 whatever the umask.
  EXPECT_EQ(fs::status(dir.file("MOVED/NAVEX07.DTA")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(AtomicFile, AddNewNeverTakesATakenName) {
  TempDir dir;
  dir.write("korvale-0001.txt", "first");
  fs::create_symlink(dir.file("elsewhere"), dir.file("korvale-0003.txt"));  // dangling: still a taken name
  AtomicFile mine(openDirectory(dir.path()));
  AtomicFile theirs(openDirectory(dir.path()));
  mine.write("mine");
  theirs.write("theirs");
  EXPECT_FALSE(mine.addNew("korvale-0001.txt"));
  EXPECT_TRUE(mine.addNew("korvale-0002.txt"));
  EXPECT_FALSE(theirs.addNew("korvale-0002.txt"));
  EXPECT_FALSE(theirs.addNew("korvale-0003.txt"));
  EXPECT_TRUE(theirs.addNew("korvale-0004.txt"));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"korvale-0001.txt", "korvale-0002.txt",
                                                             "korvale-0003.txt", "korvale-0004.txt"}));
  EXPECT_EQ(dir.read("korvale-0001.txt"), "first");
  EXPECT_EQ(dir.read("korvale-0002.txt"), "mine");
  EXPECT_EQ(dir.read("korvale-0004.txt"), "theirs");
  EXPECT_FALSE(dir.exists("elsewhere"));
}

TEST(AtomicFile, AFolderThatCanBeWrittenButNotListed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir dir;
  fs::create_directory(dir.file("A"));
  fs::permissions(dir.file("A"), fs::perms::owner_write | fs::perms::owner_exec);
  HostFiles(dir.path(), {}).write("A:NAVEX07.DTA", "bytes");
  fs::permissions(dir.file("A"), fs::perms::owner_all);
  EXPECT_EQ(dir.read("A/NAVEX07.DTA"), "bytes");
  EXPECT_EQ(namesIn(dir.file("A")), std::vector<std::string>{"NAVEX07.DTA"});
}


// A descriptor that has nothing to give without waiting (here a FIFO whose
// writer sends nothing) is refused at the first read, never read again and
// again; an ordinary file is read to its end.
TEST(ReadSome, AReadThatWouldWaitIsRefused) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Fd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  Fd writer(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(reader && writer);
  char buffer[16];
  const auto start = std::chrono::steady_clock::now();
  try {
    static_cast<void>(readSome(reader, buffer, sizeof buffer));
    ADD_FAILURE() << "the read that would wait was taken";
  } catch (const FileRefused& refused) {
    EXPECT_EQ(refused.reason(), FileRefused::Reason::NoProgress);
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);

  dir.write("file", "12345");
  Fd file = openForReading(AT_FDCWD, dir.file("file"), false);
  EXPECT_EQ(readSome(file, buffer, sizeof buffer), 5u);
  EXPECT_EQ(readSome(file, buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace korvale
