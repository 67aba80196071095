#include "host/host_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/fault.h"
#include "platform/files.h"
#include "host/posix/host_io.h"
#include "host/run_program.h"

namespace korvale {

std::string findProgram(const std::string& word, const std::string& searchPath) {
  auto executable = [](const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (word.empty()) return {};
  if (word.find('/') != std::string::npos) return executable(word) ? word : std::string();
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = searchPath.find(':', start);
    std::string dir = searchPath.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty entry is the current directory, which a program name never
    // means here: it is left out.
    if (!dir.empty() && executable(dir + "/" + word)) return dir + "/" + word;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

std::string hostDefaultEditor(const std::map<std::string, std::string>& environment) {
  auto path = environment.find("PATH");
  if (path == environment.end()) return {};
  for (const char* editor : kCommonEditors)
    if (!findProgram(editor, path->second).empty()) return editor;
  return {};
}

namespace {

void removeContents(const Fd& folder) {
  if (!folder) return;
  std::vector<std::string> names;
  try {
    names = entryNames(folder);
  } catch (const HostError&) {
    return;
  }
  for (const std::string& name : names) {
    if (::unlinkat(folder.get(), name.c_str(), 0) == 0 || errno != EISDIR) continue;
    try {
      removeContents(openFolder(folder, name));
    } catch (const HostError&) {
    }
    ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

// mkdtemp makes the folder 0700; it is opened without following a link and
// checked to be ours before anything goes in it.
PrivateFolder::PrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  std::string pattern = base + "/korvale-edit-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    pattern = "/tmp/korvale-edit-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw HostError(errno);
  }
  path_ = pattern;
  Fd folder(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st{};
  if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    const int err = folder ? EPERM : errno;
    ::rmdir(path_.c_str());
    throw HostError(err);
  }
  folder_ = HostFolder(std::make_shared<HostFolder::Held>(HostFolder::Held{std::move(folder)}));
}

PrivateFolder::~PrivateFolder() {
  if (folder_) removeContents(folder_.held().fd);
  folder_ = HostFolder();
  ::rmdir(path_.c_str());
}

namespace {

int sleepBriefly() {
  timespec ts{0, 20 * 1000 * 1000};
  return ::nanosleep(&ts, nullptr);
}

extern "C" void onChildEvent(int) {}

// While a program runs, signals wait and are taken only in the wait
// (ppoll): none slips in between a look at the program and the wait. The
// signals of a fault of our own stay open.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigfillset(&all_);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&all_, sig);
    struct sigaction childEvent{};
    childEvent.sa_handler = onChildEvent;
    sigemptyset(&childEvent.sa_mask);
    ::sigaction(SIGCHLD, &childEvent, &previousChild_);
    ::sigprocmask(SIG_BLOCK, &all_, &previous_);
  }
  ~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    ::sigaction(SIGCHLD, &previousChild_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  // The mask before: in force while the program is waited for.
  const sigset_t* previous() const { return &previous_; }
  void release() const { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  void hold() const { ::sigprocmask(SIG_BLOCK, &all_, nullptr); }

 private:
  sigset_t all_{}, previous_{};
  struct sigaction previousChild_{};
};

// Starts the program in a child; a failed exec sends its errno back through
// `status` (closed on exec). The child starts with the signals as a shell
// would give them.
pid_t startChild(const std::string& program, std::vector<std::string>& words, const Pipe& status) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int sig : {SIGXFSZ, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(program.c_str(), argv.data());
  int e = errno;
  ssize_t ignored = ::write(status.writeEnd.get(), &e, sizeof e);
  (void)ignored;
  ::_exit(127);
}

// Whether the exec succeeded: the pipe ends without an errno then.
bool execSucceeded(const Fd& readEnd) {
  int execError = 0;
  ssize_t got = 0;
  do {
    got = ::read(readEnd.get(), &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  return got != static_cast<ssize_t>(sizeof execError);
}

// Waits until a signal comes, the program `pidfd` ends (where the host has
// process descriptors: the end is seen even when another thread takes the
// SIGCHLD) or a second has gone, whichever is first; `mask` is in force
// meanwhile, as in sigsuspend.
void waitForChild(int pidfd, const sigset_t* mask) {
  pollfd fd{pidfd, POLLIN, 0};
  const timespec second{1, 0};
  ::ppoll(&fd, pidfd >= 0 ? 1 : 0, &second, mask);
}

// One running program, looked at until it ends.
class Child {
 public:
  Child(pid_t pid, const ProgramRun& run, const SignalsHeld& signals)
      : pid_(pid), run_(run), signals_(signals), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

  // Waits for the end; whether the program ended by itself.
  bool waitForEnd() {
    for (;;) {
      int wstatus = 0;
      const pid_t changed = ::waitpid(pid_, &wstatus, WNOHANG | WUNTRACED);
      if (changed == pid_ && WIFSTOPPED(wstatus)) {
        stopToo();
        continue;
      }
      if (changed == pid_ || (changed < 0 && errno == ECHILD))
        return changed == pid_ && WIFEXITED(wstatus) && !passedOn_;
      passEndOn();
      if (passedOn_) {
        waitBriefly();
      } else {
        waitForChild(pidfd_.get(), signals_.previous());
      }
    }
  }

 private:
  // As a shell does: the terminal back as it was, and stop too; the shell's
  // fg continues both.
  void stopToo() {
    if (run_.stopped) run_.stopped();
    signals_.release();
    ::raise(SIGTSTP);  // returns once continued (at once where nobody could continue us)
    signals_.hold();
    ::kill(pid_, SIGCONT);
  }
  // A terminating signal for us is passed on, once.
  void passEndOn() {
    const int end = run_.endRequested ? run_.endRequested() : 0;
    if (end == 0 || passedOn_) return;
    passedOn_ = true;
    ::kill(pid_, end == SIGTERM ? SIGTERM : SIGHUP);
    ::kill(pid_, SIGCONT);
  }
  // The way out waits only a short time for the program.
  void waitBriefly() {
    if (waitedMs_ >= run_.endMs) ::kill(pid_, SIGKILL);
    sleepBriefly();
    waitedMs_ += 20;
  }

  pid_t pid_;
  const ProgramRun& run_;
  const SignalsHeld& signals_;
  Fd pidfd_;
  bool passedOn_ = false;
  int waitedMs_ = 0;
};

}  // namespace

ProgramEnd runProgram(const std::string& program, std::vector<std::string> words, const ProgramRun& run) {
  Pipe status;
  try {
    status = openPipe();
  } catch (const HostError&) {
    return {};
  }
  ProgramEnd end;
  {
    SignalsHeld signals;
    if (run.beforeRun) run.beforeRun();
    const pid_t pid = startChild(program, words, status);
    status.writeEnd.reset();
    if (pid > 0 && run.started) run.started(static_cast<int>(pid));
    if (pid > 0) {
      end.started = execSucceeded(status.readEnd);
      end.endedByItself = Child(pid, run, signals).waitForEnd();
    }
  }
  if (run.afterRun) run.afterRun();
  return end;
}

bool isStandardOutputFile(const std::string& hostPath) {
  struct stat out{}, in{};
  return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && ::stat(hostPath.c_str(), &in) == 0 &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace korvale
