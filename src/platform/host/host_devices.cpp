#include "platform/host/host_devices.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/fault.h"

namespace korvale {
namespace {

// No printer attached: every printout fails as a printer time-out.
class NoPrinter : public Printer {
 public:
  void send(std::string_view) override { throw Fault(errc::kDeviceTimeout, "printer (none attached)"); }
  void finishJob() override {}
  void abandonJob() override {}
};

// The classic printer-to-file: the exact printer byte stream, appended.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  void send(std::string_view bytes) override {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw Fault(errc::kDeviceIo, "printer file " + path_);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        throw Fault(errno == ENOSPC ? errc::kOutOfPaper : errc::kDeviceIo, "printer file " + path_);
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  void finishJob() override {}
  void abandonJob() override {}

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<Printer> makePrinter(const std::string& spec) {
  if (spec == "none") return std::make_unique<NoPrinter>();
  if (spec.rfind("file:", 0) == 0 && spec.size() > 5) return std::make_unique<FilePrinter>(spec.substr(5));
  throw std::invalid_argument("unknown printer '" + spec + "' (use file:PATH or none)");
}

std::string defaultPrinterSpec(const std::string& workDir) { return "file:" + workDir + "/PRINTER.PRN"; }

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
