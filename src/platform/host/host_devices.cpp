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
#include "platform/host/printer_sinks.h"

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

// A queue name goes to lp as one argument; refuse what lp would take for an
// option or what no queue name holds.
bool plausibleQueue(const std::string& q) {
  if (q.empty() || q[0] == '-') return false;
  for (unsigned char c : q)
    if (c <= ' ' || c == 127) return false;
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

std::string readHostFile(const std::string& hostPath) {
  auto fault = [&](int err) { return Fault(faultCodeForErrno(err), hostPath, std::strerror(err)); };
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fault(errno);
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw fault(EISDIR);
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      throw fault(e);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes) {
  std::size_t slash = hostPath.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string tmp = dir + "/.korvale-XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) throw hostFault(errno, hostPath);
  int err = 0;
  std::size_t done = 0;
  while (!err && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(n);
  }
  if (!err && ::fchmod(fd, 0644) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  if (!err && ::rename(tmp.c_str(), hostPath.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    throw hostFault(err, hostPath);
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
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  if (beforeRun_) beforeRun_();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  if (afterRun_) afterRun_();
  if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
    throw Fault(errc::kFileNotFound, "text editor " + words.front());
}

}  // namespace korvale
