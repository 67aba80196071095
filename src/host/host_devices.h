#pragma once
// Host devices shared by the real program and the batch commands: printer
// sinks chosen by a spec, and the external text editor.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/output_kind.h"
#include "platform/devices.h"
#include "platform/files.h"

namespace korvale {

// A printer from a spec:
//   none        no printer: every printout fails as a printer time-out
//   file:PATH   the exact printer byte stream (CP437, CR LF), appended to PATH
//   dir:DIR     each printout as UTF-8 text in DIR/TITLE-NNNN.txt (see printoutPrefix)
//   pdf:DIR     each printout as a PDF in DIR/TITLE-NNNN.pdf
//   lp[:QUEUE]  each printout as one job of the print service (CUPS): the
//               printer bytes to a raw queue, a PDF to any other
// Throws std::invalid_argument for a spec it does not know.
std::unique_ptr<Printer> makePrinter(const std::string& spec);

// The printer used when --printer is not given: PDF printouts in WORKDIR/PRINTOUT.
std::string defaultPrinterSpec(const std::string& workDir);

// The bytes of a host file (a symlink is followed). Throws a Fault with the
// file code of the failure, the path as its place and the system's reason as
// its hint; a folder, FIFO, device or file above `limit` bytes is Fault 75,
// refused without waiting or reading it.
std::string readHostFile(const std::string& hostPath, std::size_t limit = kMaxFileBytes);
// Replaces a host file with `bytes` as a whole (a temporary file renamed
// into place). Throws a Fault with the file code of the failure.
void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes);
// Why an output file the user named (`--pdf OUT`, `--printer file:PATH`)
// must not be written, or "" when it may be: it is one of `inputs` (also
// through a symlink or another hard link), or an existing regular file
// (also behind symlinks) that is not empty and does not hold `kind`, so that
// a forgotten word on the command line never destroys a file. "-", files
// not there yet, folders (refused when written) and FIFOs, terminals and
// devices are left to the write.
std::string outputRefusal(const std::string& hostPath, OutputKind kind, const std::vector<std::string>& inputs);
// Whether standard output is a regular file and `hostPath` names that very
// file (a symlink or another hard link included): `korvale plan F >>F` would
// write onto its own input, which is refused as cat refuses it.
bool isStandardOutputFile(const std::string& hostPath);
// Writes an output file the user named (`korvale plan --pdf OUT`): "-" is
// standard output; a pipe, terminal or device (also behind a symlink, as
// /dev/stdout is) is written directly; a regular file, or a new one, is
// replaced atomically, and a symlink to one stays a symlink: its target is
// replaced. An existing file that does not hold `kind` is left as it is.
// Throws a Fault with the file code of the failure.
void writeOutputFile(const std::string& hostPath, std::string_view bytes, OutputKind kind);

// The same output file written piece by piece: a file that is replaced
// appears at commit(), whole; without commit() it never appears. Throws
// Faults with the file code of the failure.
class OutputFile {
 public:
  OutputFile(const std::string& hostPath, OutputKind kind);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void write(std::string_view bytes);
  void commit();

 private:
  struct Target;  // where the bytes go, as the host holds it
  std::unique_ptr<Target> target_;
};

// The words of an editor command, split at blanks and tabs (never through a
// shell): "vim -n" gives "vim" and "-n".
std::vector<std::string> editorWords(const std::string& command);

// The executable program a command word names: the word itself when it holds
// a "/", else the first executable file of that name in the directories of
// `searchPath` (PATH, ":"-separated). Empty when there is none.
std::string findProgram(const std::string& word, const std::string& searchPath);

// The common terminal editors looked for on PATH when none is configured, in
// the order they are tried.
inline constexpr const char* kCommonEditors[] = {"nano", "vim", "vi", "micro", "mcedit", "joe", "ne"};

// The editor command for the fix lists: `configured` (--editor or
// KORVALE_EDITOR) when not empty, else VISUAL, else EDITOR of `environment`,
// else the host's own (the first common editor found on its PATH; Notepad on
// Windows). Empty when there is none.
std::string chooseEditor(const std::optional<std::string>& configured,
                         const std::map<std::string, std::string>& environment);

// What the editor is chosen from, when it is first needed (looking for one
// on PATH is no work for the start).
struct EditorChoice {
  std::optional<std::string> configured;
  std::map<std::string, std::string> environment;
};

// Starts the editor command (its words, the program looked up on
// `searchPath`, never through a shell) on a private copy of the text, in a
// folder of its own that only the user may open, with the copy as its last
// argument, and waits for it; the folder goes afterwards (as crontab -e and
// visudo do). `beforeRun`/`afterRun` give the terminal away and take it
// back. While the editor runs: when it stops (its own Ctrl-Z, a SIGSTOP),
// `editorStopped` puts the terminal as the shell had it and this program
// stops too, and both go on when continued; when `endRequested` tells of a
// terminating signal, the editor gets it passed on (SIGTERM, else SIGHUP), a
// short time to end and then it is ended, and its copy is dropped unless it
// ended by itself.
class HostShell : public CommandShell {
 public:
  HostShell(std::string editorCommand, std::string searchPath, std::function<void()> beforeRun,
            std::function<void()> afterRun, std::function<void()> editorStopped = {},
            std::function<int()> endRequested = {});
  // The editor chosen (chooseEditor) at its first use.
  HostShell(EditorChoice choice, std::string searchPath, std::function<void()> beforeRun,
            std::function<void()> afterRun, std::function<void()> editorStopped = {},
            std::function<int()> endRequested = {});
  bool editText(const std::string& name, std::string& text) override;
  bool editorAvailable() override;
  // The editor command, chosen now when it was not yet.
  const std::string& editorCommand();
  // Told the editor's process id once it runs (the terminal's stop handling
  // stops and continues it with this program).
  void whenEditorStarts(std::function<void(int processId)> hook) { editorStarted_ = std::move(hook); }

  // How long an editor that was passed a terminating signal has to end.
  static constexpr int kEditorEndMs = 2000;

 private:
  // Runs the editor on `file` and waits; whether it started, and whether it
  // ended by itself (its own exit, not a signal nor ours).
  bool run(const std::string& file, bool& endedByItself);

  std::optional<EditorChoice> choice_;  // until the editor is chosen
  std::string editorCommand_;
  std::string searchPath_;
  std::function<void()> beforeRun_, afterRun_, editorStopped_;
  std::function<int()> endRequested_;
  std::function<void(int)> editorStarted_;
};

}  // namespace korvale
