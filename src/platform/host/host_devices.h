#pragma once
// Host devices shared by the real program and the batch commands: printer
// sinks chosen by a spec, and the external text editor.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace korvale {

// A printer from a spec:
//   none        no printer: every printout fails as a printer time-out
//   file:PATH   the exact printer byte stream (CP437, CR LF), appended to PATH
//   dir:DIR     each printout as UTF-8 text in DIR/korvale-NNNN.txt
//   pdf:DIR     each printout as a PDF in DIR/korvale-NNNN.pdf
//   lp[:QUEUE]  each printout as one job of the print service (CUPS): the
//               printer bytes to a raw queue, a PDF to any other
// Throws std::invalid_argument for a spec it does not know.
std::unique_ptr<Printer> makePrinter(const std::string& spec);

// The printer used when --printer is not given: PDF printouts in WORKDIR/PRINTOUT.
std::string defaultPrinterSpec(const std::string& workDir);

// The bytes of a host file. Throws a Fault with the file code of the failure,
// the path as its place and the system's reason as its hint.
std::string readHostFile(const std::string& hostPath);
// Replaces a host file with `bytes` as a whole (a temporary file renamed
// into place). Throws a Fault with the file code of the failure.
void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes);

// Starts `editorCommand` (split at blanks, never through a shell) with the
// file as its last argument. `beforeRun`/`afterRun` give the terminal away
// and take it back.
class HostShell : public CommandShell {
 public:
  HostShell(std::string editorCommand, std::function<void()> beforeRun, std::function<void()> afterRun);
  void runEditor(const std::string& hostPath) override;
  bool editorAvailable() override;

 private:
  std::string editorCommand_;
  std::function<void()> beforeRun_, afterRun_;
};

}  // namespace korvale
