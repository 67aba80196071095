#pragma once
// Host devices shared by the real program and the batch commands: printer
// sinks chosen by a spec, and the external text editor.
#include <functional>
#include <memory>
#include <string>

#include "platform/devices.h"

namespace korvale {

// A printer from a spec: "none", "file:PATH" (more sinks: see the README).
// Throws std::invalid_argument for a spec it does not know.
std::unique_ptr<Printer> makePrinter(const std::string& spec);

// The spec used when none is given.
std::string defaultPrinterSpec(const std::string& workDir);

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
