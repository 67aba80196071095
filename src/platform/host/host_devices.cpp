/*
 * Connects printouts, host files and the text editor to the operating system. A printer spec is
 * tested form by form, and the first that fits decides which sink is built. The file helpers turn
 * errno values into Faults that name the path. The editor runs as a child process between two
 * callbacks, and the caller waits until it has ended.
 */
#include "platform/host/host_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/fault.h"
#include "platform/host/host_io.h"
#include "platform/host/printer_sinks.h"

namespace korvale {
namespace {

// No printer attached: every printout fails as a printer time-out.
class NoPrinter : public Printer {
 public:
  // Failing on the first bytes means that no job ever starts, so finishing and abandoning have
  // nothing to do.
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
    // The unsigned cast matters: where char is signed, bytes from 128 up would be negative and be
    // refused as blanks.
    if (c <= ' ' || c == 127) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Printer> makePrinter(const std::string& spec) {
  auto rest = [&](const std::string& prefix) { return spec.substr(prefix.size()); };
  if (spec == "none") return std::make_unique<NoPrinter>();
  // A bare "file:" without a path fails the length test and falls through to the unknown-printer
  // exception; "dir:" and "pdf:" do likewise.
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

std::string readHostFile(const std::string& hostPath) {
  auto fault = [&](int err) { return Fault(faultCodeForErrno(err), hostPath, std::strerror(err)); };
  Fd file(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) throw fault(errno);
  struct stat st{};
  // Opening a folder read-only succeeds, so it has to be recognised here to be reported as EISDIR.
  if (::fstat(file.get(), &st) == 0 && S_ISDIR(st.st_mode)) throw fault(EISDIR);
  std::string bytes;
  if (int err = readAll(file.get(), bytes)) throw fault(err);
  return bytes;
}

void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes) {
  std::size_t slash = hostPath.rfind('/');
  // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x". The new file starts in the
  // target's own folder because a rename cannot cross file systems.
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  try {
    AtomicFile file(openDirectory(dir));
    file.write(bytes);
    if (name.empty() && slash != std::string::npos) {
      // "DIR/" names the folder itself, which a file cannot replace.
      file.sync();
      // Thrown inside the try block, so it leaves as a Fault like any other host error.
      throw HostError(ENOTDIR);
    }
    file.replace(name);
  } catch (const HostError& e) {
    throw hostFault(e.error(), hostPath);
  }
}

HostShell::HostShell(std::string editorCommand, std::function<void()> beforeRun, std::function<void()> afterRun)
    : editorCommand_(std::move(editorCommand)), beforeRun_(std::move(beforeRun)), afterRun_(std::move(afterRun)) {}

bool HostShell::editorAvailable() { return !editorCommand_.empty(); }

void HostShell::runEditor(const std::string& hostPath) {
  std::vector<std::string> words;
  std::istringstream in(editorCommand_);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) throw Fault(errc::kFileNotFound, "text editor (none configured)");
  words.push_back(hostPath);
  std::vector<char*> argv;
  // These pointers refer to the strings' own storage, so `words` must be complete by now; a later
  // push_back could move them.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  if (beforeRun_) beforeRun_();
  pid_t pid = ::fork();
  // execvp returns only on failure. _exit then ends the child without flushing output buffers
  // copied from the parent, and 127 tells the parent that nothing was started.
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  // Runs even when fork failed, so the terminal is taken back before the Fault is thrown.
  if (afterRun_) afterRun_();
  if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
    throw Fault(errc::kFileNotFound, "text editor " + words.front());
}

}  // namespace korvale
