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
#include "host/printer_sinks.h"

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

std::string chooseEditor(const std::optional<std::string>& configured,
                         const std::map<std::string, std::string>& environment) {
  auto set = [](const std::string& command) { return !editorWords(command).empty(); };
  if (configured && set(*configured)) return *configured;
  for (const char* name : {"VISUAL", "EDITOR"})
    if (auto it = environment.find(name); it != environment.end() && set(it->second)) return it->second;
  auto path = environment.find("PATH");
  if (path == environment.end()) return {};
  for (const char* editor : kCommonEditors)
    if (!findProgram(editor, path->second).empty()) return editor;
  return {};
}

namespace {

// A folder of our own for the editor's copy: mode 0700 (mkdtemp), in
// TMPDIR or /tmp. Removed with all the editor left in it (its backup and
// swap files) when the object goes.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string pattern = base + "/korvale-edit-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      pattern = "/tmp/korvale-edit-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) throw HostError(errno);
    }
    path_ = pattern;
    folder_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!folder_ || ::fstat(folder_.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
      const int err = folder_ ? EPERM : errno;
      ::rmdir(path_.c_str());
      throw HostError(err);
    }
  }
  ~PrivateFolder() {
    removeContents(folder_);
    folder_.reset();
    ::rmdir(path_.c_str());
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }
  const Fd& folder() const { return folder_; }

 private:
  static void removeContents(const Fd& folder) {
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

  std::string path_;
  Fd folder_;
};

// A name for the copy: the stored file's, when it is one plain name.
std::string copyName(const std::string& name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                     name.find('\0') == std::string::npos;
  return plain ? name : "EDIT.TXT";
}

int sleepBriefly() {
  timespec ts{0, 20 * 1000 * 1000};
  return ::nanosleep(&ts, nullptr);
}

// Waits until a signal comes, the editor `pidfd` ends (where the host has
// process descriptors: the end is seen even when another thread takes the
// SIGCHLD) or a second has gone, whichever is first; `mask` is in force
// meanwhile, as in sigsuspend.
void waitForEditor(int pidfd, const sigset_t* mask) {
  pollfd fd{pidfd, POLLIN, 0};
  const timespec second{1, 0};
  ::ppoll(&fd, pidfd >= 0 ? 1 : 0, &second, mask);
}

extern "C" void onChildEvent(int) {}

}  // namespace

bool HostShell::editText(const std::string& name, std::string& text) {
  if (!editorAvailable()) return false;
  std::optional<PrivateFolder> copy;
  const std::string fileName = copyName(name);
  try {
    copy.emplace();
    Fd file(::openat(copy->folder().get(), fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0600));
    if (!file) throw HostError(errno);
    if (int err = writeAll(file.get(), text)) throw HostError(err);
    if (int err = file.close()) throw HostError(err);
  } catch (const HostError& e) {
    throw hostFault(e.error(), "the editor's copy of " + name);
  }
  bool endedByItself = false;
  if (!run(copy->path() + "/" + fileName, endedByItself)) return false;
  if (!endedByItself) return true;
  try {
    text = readRegularFile(openForReading(copy->folder().get(), fileName, false), kMaxFileBytes);
  } catch (const HostError&) {
    // No file left (or none that can be read): nothing to keep.
  } catch (const FileRefused&) {
  }
  return true;
}

bool HostShell::run(const std::string& file, bool& endedByItself) {
  std::vector<std::string> words = editorWords(editorCommand_);
  if (words.empty()) return false;
  const std::string program = findProgram(words.front(), searchPath_);
  if (program.empty()) return false;
  // The file is one argument, never an option of the editor.
  words.push_back(!file.empty() && file[0] == '-' ? "./" + file : file);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  Pipe status;
  try {
    status = openPipe();
  } catch (const HostError&) {
    return false;
  }
  // Signals wait while the editor's state is looked at, and are taken only
  // in the wait (ppoll): none slips in between a look and the wait.
  sigset_t all, previous;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&all, sig);
  struct sigaction childEvent{}, previousChild{};
  childEvent.sa_handler = onChildEvent;
  sigemptyset(&childEvent.sa_mask);
  ::sigaction(SIGCHLD, &childEvent, &previousChild);
  ::sigprocmask(SIG_BLOCK, &all, &previous);
  if (beforeRun_) beforeRun_();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The editor starts with the signals as a shell would give them.
    for (int sig : {SIGXFSZ, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A failed exec sends its errno back through the pipe (closed on exec).
    ::execv(program.c_str(), argv.data());
    int e = errno;
    ssize_t ignored = ::write(status.writeEnd.get(), &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  status.writeEnd.reset();
  bool started = false;
  if (pid > 0) {
    int execError = 0;
    ssize_t got = 0;
    do {
      got = ::read(status.readEnd.get(), &execError, sizeof execError);  // EOF once the exec succeeded
    } while (got < 0 && errno == EINTR);
    started = got != static_cast<ssize_t>(sizeof execError);
    bool passedOn = false;
    int waitedMs = 0;
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
      int wstatus = 0;
      const pid_t changed = ::waitpid(pid, &wstatus, WNOHANG | WUNTRACED);
      if (changed == pid && WIFSTOPPED(wstatus)) {
        // As a shell does: the terminal back as it was, and stop too; the
        // shell's fg continues both.
        if (editorStopped_) editorStopped_();
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::raise(SIGTSTP);  // returns once continued (at once where nobody could continue us)
        ::sigprocmask(SIG_BLOCK, &all, nullptr);
        ::kill(pid, SIGCONT);
        continue;
      }
      if (changed == pid || (changed < 0 && errno == ECHILD)) {
        endedByItself = changed == pid && WIFEXITED(wstatus) && !passedOn;
        break;
      }
      const int end = endRequested_ ? endRequested_() : 0;
      if (end != 0 && !passedOn) {
        passedOn = true;
        ::kill(pid, end == SIGTERM ? SIGTERM : SIGHUP);
        ::kill(pid, SIGCONT);
      }
      if (passedOn) {
        // The way out waits only a short time for the editor.
        if (waitedMs >= kEditorEndMs) ::kill(pid, SIGKILL);
        sleepBriefly();
        waitedMs += 20;
        continue;
      }
      waitForEditor(pidfd.get(), &previous);
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::sigaction(SIGCHLD, &previousChild, nullptr);
  if (afterRun_) afterRun_();
  return started;
}

}  // namespace korvale
