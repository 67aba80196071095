// The host devices' parts that are the same on every host.
#include "host/host_devices.h"

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "host/host_folder.h"
#include "host/printer_sinks.h"
#include "host/run_program.h"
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

std::string readHostFile(const std::string& hostPath, std::size_t limit) {
  try {
    return readHostPath(hostPath, limit);
  } catch (const HostError& e) {
    throw Fault(faultCodeForErrno(e.error()), shownHostPath(hostPath), hostErrorText(e.error()));
  } catch (const FileRefused& refused) {
    throw Fault(errc::kPathAccess, shownHostPath(hostPath), refused.explanation());
  }
}

namespace {

// A new file for `name` in the folder of a host path. "DIR/" names the
// folder itself, which a file cannot replace (ENOTDIR at the commit).
struct ReplacingFile {
  explicit ReplacingFile(const SplitHostPath& place)
      : folder(HostFolder::open(place.folder)), cleaned(folder.removeStaleTemporaryFiles()), file(folder),
        name(place.name) {}
  void commit() {
    if (name.empty()) {
      file.sync();
      throw HostError(ENOTDIR);
    }
    file.replace(name);
  }
  HostFolder folder;
  int cleaned;
  NewFile file;
  std::string name;
};

std::string kindName(OutputKind kind) {
  return kind == OutputKind::Pdf ? "not a PDF, and --pdf replaces only a PDF"
                                 : "not a printer byte stream, and file: appends only to a file that ends with a "
                                   "printout's form feed";
}

}  // namespace

void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes) {
  try {
    ReplacingFile replacing(splitHostPath(hostPath));
    replacing.file.write(bytes);
    replacing.commit();
  } catch (const HostError& e) {
    throw hostFault(e.error(), shownHostPath(hostPath));
  }
}

std::string outputRefusal(const std::string& hostPath, OutputKind kind, const std::vector<std::string>& inputs) {
  if (hostPath == "-" || kindAt(hostPath) != EntryKind::File) return "";
  for (const std::string& input : inputs)
    if (sameFileAt(input, hostPath)) return "the same file as the input " + input;
  try {
    if (!holdsOutputKindAt(hostPath, kind)) return kindName(kind);
  } catch (const HostError& e) {
    return "what it holds cannot be read (" + hostErrorText(e.error()) + ")";
  }
  return "";
}

struct OutputFile::Target {
  std::string path;                       // for messages
  std::unique_ptr<DirectOutput> direct;   // standard output, a pipe, a terminal, a device
  std::unique_ptr<ReplacingFile> atomic;  // a file replaced whole
  std::unique_ptr<CheckedFile> checked;   // what stands at its name, as it was checked
};

OutputFile::OutputFile(const std::string& hostPath, OutputKind kind) : target_(std::make_unique<Target>()) {
  Target& t = *target_;
  t.path = shownHostPath(hostPath);
  if (hostPath == "-") {
    t.direct = std::make_unique<DirectOutput>();
    t.path = "standard output";
    return;
  }
  const EntryKind existing = kindAt(hostPath);
  if (existing == EntryKind::Folder) throw hostFault(EISDIR, t.path);
  if (std::string why = outputRefusal(hostPath, kind, {}); !why.empty())
    throw Fault(errc::kPathAccess, t.path, t.path + ": " + why + "; it was left as it is");
  try {
    // A pipe, a terminal or a device takes the bytes as they come; so does a
    // stream the program already has (standard output by name).
    const bool device = existing == EntryKind::Other;
    if (device || (existing != EntryKind::None && namesOpenStream(hostPath))) {
      t.direct = std::make_unique<DirectOutput>(hostPath, !device);
      return;
    }
    // A link stays a link: the file it leads to is replaced. That file is
    // opened once, without following a link, in the folder that holds it;
    // the open file is what is checked, and the new file takes its place
    // only while the name holds that very file. A link put at the name in
    // between is followed anew (a few times, then refused).
    for (int attempt = 0;; ++attempt) {
      const std::string target = linkTargetAt(hostPath);
      t.path = shownHostPath(target);
      const SplitHostPath place = splitHostPath(target);
      auto replacing = std::make_unique<ReplacingFile>(place);
      try {
        t.checked = std::make_unique<CheckedFile>(replacing->folder, place.name);
      } catch (const HostError& e) {
        if (e.error() == ELOOP && attempt < 8) continue;
        throw;
      }
      if (!t.checked->holds(kind))
        throw Fault(errc::kPathAccess, t.path, t.path + ": " + kindName(kind) + "; it was left as it is");
      t.atomic = std::move(replacing);
      break;
    }
  } catch (const HostError& e) {
    throw hostFault(e.error(), t.path);
  }
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::string_view bytes) {
  Target& t = *target_;
  try {
    if (t.atomic) {
      t.atomic->file.write(bytes);
    } else {
      t.direct->write(bytes);
    }
  } catch (const HostError& e) {
    throw hostFault(e.error(), t.path);
  }
}

void OutputFile::commit() {
  Target& t = *target_;
  try {
    if (t.atomic && t.atomic->name.empty()) {
      t.atomic->commit();  // "DIR/": refused
    } else if (t.atomic) {
      t.atomic->file.sync();
      if (!t.checked->replaceBy(t.atomic->file))
        throw Fault(errc::kPathAccess, t.path,
                    t.path + ": another file was put there while it was written; it was left as it is");
    } else {
      t.direct->close();
    }
  } catch (const HostError& e) {
    throw hostFault(e.error(), t.path);
  }
}

// If write() throws, commit() is never reached, so a file that would be replaced keeps its old
// contents.
void writeOutputFile(const std::string& hostPath, std::string_view bytes, OutputKind kind) {
  OutputFile out(hostPath, kind);
  out.write(bytes);
  out.commit();
}

// Quotes have no special meaning: a quoted program path with a blank in it is split there, quotes
// kept.
std::vector<std::string> editorWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      // Runs of blanks add no empty words, so a command of blanks alone gives an empty list.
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

HostShell::HostShell(EditorChoice choice, std::string searchPath, std::function<void()> beforeRun,
                     std::function<void()> afterRun, std::function<void()> editorStopped,
                     std::function<int()> endRequested)
    : HostShell(std::string(), std::move(searchPath), std::move(beforeRun), std::move(afterRun),
                std::move(editorStopped), std::move(endRequested)) {
  choice_ = std::move(choice);
}

const std::string& HostShell::editorCommand() {
  if (choice_) {
    editorCommand_ = chooseEditor(choice_->configured, choice_->environment);
    choice_.reset();
  }
  return editorCommand_;
}

bool HostShell::editorAvailable() {
  std::vector<std::string> words = editorWords(editorCommand());
  return !words.empty() && !findProgram(words.front(), searchPath_).empty();
}

std::string chooseEditor(const std::optional<std::string>& configured,
                         const std::map<std::string, std::string>& environment) {
  auto set = [](const std::string& command) { return !editorWords(command).empty(); };
  if (configured && set(*configured)) return *configured;
  for (const char* name : {"VISUAL", "EDITOR"})
    if (auto it = environment.find(name); it != environment.end() && set(it->second)) return it->second;
  return hostDefaultEditor(environment);
}

namespace {

// A name for the copy: the stored file's, when it is one plain name the
// host keeps as it is.
std::string copyName(const std::string& name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                     hostKeepsName(name, false);
  return plain ? name : "EDIT.TXT";
}

}  // namespace

bool HostShell::editText(const std::string& name, std::string& text) {
  if (!editorAvailable()) return false;
  std::optional<PrivateFolder> copy;
  const std::string fileName = copyName(name);
  try {
    copy.emplace();
    NewFile file(copy->folder());
    file.write(text);
    if (!file.addNew(fileName)) throw HostError(EEXIST);
  } catch (const HostError& e) {
    throw hostFault(e.error(), "the editor's copy of " + name);
  }
  bool endedByItself = false;
  if (!run(copy->path() + kHostSeparator + fileName, endedByItself)) return false;
  if (!endedByItself) return true;
  try {
    text = copy->folder().read(fileName, kMaxFileBytes);
  } catch (const HostError&) {
    // No file left (or none that can be read): nothing to keep.
  } catch (const FileRefused&) {
  }
  return true;
}

bool HostShell::run(const std::string& file, bool& endedByItself) {
  std::vector<std::string> words = editorWords(editorCommand());
  if (words.empty()) return false;
  const std::string program = findProgram(words.front(), searchPath_);
  if (program.empty()) return false;
  // The file is one argument, never an option of the editor.
  words.push_back(!file.empty() && file[0] == '-' ? "./" + file : file);
  const ProgramEnd end =
      runProgram(program, std::move(words), {beforeRun_, afterRun_, editorStopped_, endRequested_, kEditorEndMs, editorStarted_});
  endedByItself = end.endedByItself;
  return end.started;
}

}  // namespace korvale
