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
namespace {

// No printer attached: every printout fails as a printer time-out.
class NoPrinter : public Printer {
 public:
  void send(std::string_view) override { throw Fault(errc::kDeviceTimeout, "printer (none attached)"); }
  void finishJob() override {}
  void abandonJob() override {}
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Refuse what no print queue name holds (blanks, control characters) or
// what would read as an option where queues are named.
bool plausibleQueue(const std::string& q) {
  if (q.empty() || q[0] == '-') return false;
  for (char ch : q) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 127) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Printer> makePrinter(const std::string& spec) {
  auto rest = [&](const std::string& prefix) { return spec.substr(prefix.size()); };
  if (spec == "none") return std::make_unique<NoPrinter>();
  if (startsWith(spec, "file:") && spec.size() > 5) return makeFilePrinter(rest("file:"));
  if (startsWith(spec, "dir:") && spec.size() > 4) return makeDirPrinter(rest("dir:"));
  if (startsWith(spec, "pdf:") && spec.size() > 4) return makePdfPrinter(rest("pdf:"));
  if (spec == "lp") return makeLpPrinter({});
  if (startsWith(spec, "lp:")) {
    LpSettings lp;
    lp.queue = rest("lp:");
    if (!plausibleQueue(lp.queue)) throw std::invalid_argument("printer queue '" + lp.queue + "' is not a queue name");
    return makeLpPrinter(lp);
  }
  throw std::invalid_argument("unknown printer '" + spec + "' (use file:PATH, dir:DIR, pdf:DIR, lp[:QUEUE] or none)");
}

std::string defaultPrinterSpec(const std::string& workDir) { return "pdf:" + workDir + "/PRINTOUT"; }

std::string readHostFile(const std::string& hostPath, std::size_t limit) {
  try {
    return readRegularFile(openForReading(AT_FDCWD, hostPath, true), limit);
  } catch (const HostError& e) {
    throw Fault(faultCodeForErrno(e.error()), hostPath, std::strerror(e.error()));
  } catch (const FileRefused& refused) {
    throw Fault(errc::kPathAccess, hostPath, refused.explanation());
  }
}

void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes) {
  std::size_t slash = hostPath.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  try {
    Fd folder = openDirectory(dir);
    removeStaleTemporaryFiles(folder);
    AtomicFile file(std::move(folder));
    file.write(bytes);
    if (name.empty() && slash != std::string::npos) {
      // "DIR/" names the folder itself, which a file cannot replace.
      file.sync();
      throw HostError(ENOTDIR);
    }
    file.replace(name);
  } catch (const HostError& e) {
    throw hostFault(e.error(), hostPath);
  }
}

namespace {

// Where a chain of symlinks ends, also when its last link points to a file
// that does not exist yet (which is then made there).
std::string symlinkTarget(const std::string& hostPath) {
  std::string current = hostPath;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st{};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(4096, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) throw HostError(errno);
    link.resize(static_cast<std::size_t>(n));
    if (link.empty() || link[0] == '/') {
      current = link;
    } else {
      std::size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
    }
  }
  throw HostError(ELOOP);
}

// Names of descriptors the program already has (standard output and the
// like): written through, never replaced.
bool namesOpenDescriptor(const std::string& hostPath) {
  return hostPath.rfind("/dev/std", 0) == 0 || hostPath.rfind("/dev/fd/", 0) == 0 ||
         hostPath.rfind("/proc/", 0) == 0;
}

}  // namespace

namespace {

std::string kindName(OutputKind kind) {
  return kind == OutputKind::Pdf ? "not a PDF, and --pdf replaces only a PDF"
                                 : "not a printer byte stream, and file: appends only to a file that ends with a "
                                   "printout's form feed";
}

}  // namespace

std::string outputRefusal(const std::string& hostPath, OutputKind kind, const std::vector<std::string>& inputs) {
  if (hostPath == "-") return "";
  struct stat st{};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  for (const std::string& input : inputs) {
    struct stat in{};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
      return "the same file as the input " + input;
  }
  try {
    if (!holdsOutputKind(openForReading(AT_FDCWD, hostPath, true).get(), kind)) return kindName(kind);
  } catch (const HostError& e) {
    return std::string("what it holds cannot be read (") + std::strerror(e.error()) + ")";
  }
  return "";
}

struct OutputFile::Target {
  std::string path_, name_;
  Fd opened_;
  int direct_ = -1;
  std::unique_ptr<AtomicFile> atomic_;
};

OutputFile::OutputFile(const std::string& hostPath, OutputKind kind) : target_(std::make_unique<Target>()) {
  Target& t = *target_;
  t.path_ = hostPath;
  if (hostPath == "-") {
    t.direct_ = STDOUT_FILENO;
    t.path_ = "standard output";
    return;
  }
  struct stat st{};
  const bool exists = ::stat(hostPath.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw hostFault(EISDIR, hostPath);
  if (std::string why = outputRefusal(hostPath, kind, {}); !why.empty())
    throw Fault(errc::kPathAccess, hostPath, hostPath + ": " + why + "; it was left as it is");
  // A pipe, a terminal or a device takes the bytes as they come; so does a
  // descriptor the program already has (standard output by name).
  const bool device = exists && !S_ISREG(st.st_mode);
  if (device || (exists && namesOpenDescriptor(hostPath))) {
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (device ? 0 : O_TRUNC);
    t.opened_.reset(::open(hostPath.c_str(), flags));
    if (!t.opened_) throw hostFault(errno, hostPath);
    t.direct_ = t.opened_.get();
    return;
  }
  std::string target;
  try {
    target = symlinkTarget(hostPath);
  } catch (const HostError& e) {
    throw hostFault(e.error(), hostPath);
  }
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  t.name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  try {
    Fd folder = openDirectory(dir);
    removeStaleTemporaryFiles(folder);
    t.atomic_ = std::make_unique<AtomicFile>(std::move(folder));
  } catch (const HostError& e) {
    throw hostFault(e.error(), target);
  }
  t.path_ = target;
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::string_view bytes) {
  Target& t = *target_;
  if (!t.atomic_) {
    if (int err = writeAll(t.direct_, bytes)) throw hostFault(err, t.path_);
    return;
  }
  try {
    t.atomic_->write(bytes);
  } catch (const HostError& e) {
    throw hostFault(e.error(), t.path_);
  }
}

void OutputFile::commit() {
  Target& t = *target_;
  if (!t.atomic_) {
    if (t.opened_)
      if (int err = t.opened_.close()) throw hostFault(err, t.path_);
    return;
  }
  try {
    if (t.name_.empty()) {
      // "DIR/" names the folder itself, which a file cannot replace.
      t.atomic_->sync();
      throw HostError(ENOTDIR);
    }
    t.atomic_->replace(t.name_);
  } catch (const HostError& e) {
    throw hostFault(e.error(), t.path_);
  }
}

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
  if (pid > 0 && editorStarted_) editorStarted_(static_cast<int>(pid));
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
