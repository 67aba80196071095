// The host devices' parts that are the same on every host.
#include "host/host_devices.h"

#include <stdexcept>

#include "host/host_folder.h"
#include "host/printer_sinks.h"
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

std::string defaultPrinterSpec(const std::string& workDir) { return "pdf:" + workDir + kHostSeparator + "PRINTOUT"; }

void writeOutputFile(const std::string& hostPath, std::string_view bytes, OutputKind kind) {
  OutputFile out(hostPath, kind);
  out.write(bytes);
  out.commit();
}

std::vector<std::string> editorWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

HostShell::HostShell(std::string editorCommand, std::string searchPath, std::function<void()> beforeRun,
                     std::function<void()> afterRun, std::function<void()> editorStopped,
                     std::function<int()> endRequested)
    : editorCommand_(std::move(editorCommand)),
      searchPath_(std::move(searchPath)),
      beforeRun_(std::move(beforeRun)),
      afterRun_(std::move(afterRun)),
      editorStopped_(std::move(editorStopped)),
      endRequested_(std::move(endRequested)) {}

bool HostShell::editorAvailable() {
  std::vector<std::string> words = editorWords(editorCommand_);
  return !words.empty() && !findProgram(words.front(), searchPath_).empty();
}

}  // namespace korvale
