// korvale: VFR navigation exercises for flying instructors.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/batch.h"
#include "app/menus.h"
#include "app/options.h"
#include "app/serve_command.h"
#include "app/session.h"
#include "host/printer_sinks.h"
#include "core/system.h"
#include "host/host_devices.h"
#include "host/host_env.h"
#include "host/host_process.h"
#include "platform/fault.h"
#include "platform/front_end.h"
#include "platform/presenting_devices.h"

using namespace korvale;

namespace {

// --version in the GNU form: the name and version, then the copyright and
// licence lines (those of LICENSE).
constexpr const char* kVersionNotice =
    "Copyright (C) 2026 the korvale authors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The working directory of the screen: --dir's, else the current directory
// with settings, else the user's data directory's, made on its first use
// (`made`). Nothing when there is none (said on standard error).
std::optional<std::string> screenWorkDir(const HostOptions& options, bool& made) {
  std::string workDir = options.workDir;
  if (workDir.empty()) {
    WorkDirChoice choice = chooseWorkDir(environmentMap());
    workDir = choice.path;
    if (choice.dataHome) {
      // No working directory is made for a screen that cannot be shown.
      requireFrontEnd();
      if (prepareDataHomeWorkDir(workDir, std::cerr, &made) != kExitOk) return std::nullopt;
    }
  }
  if (!workDirExists(workDir, std::cerr)) return std::nullopt;
  return workDir;
}

// The temporary files of a killed run, removed once the first frame is out
// (this opens every drive, which the first frame does not need).
void removeStaleFilesAfterFirstFrame(FrontEnd& frontEnd, HostFiles& files) {
  frontEnd.afterFirstFrame([&files] {
    try {
      files.removeStaleTemporaryFiles();
    } catch (const std::exception&) {
      // Left for the next start: nothing of this run depends on it.
    }
  });
}

int runInteractive(const HostOptions& options) {
  bool madeWorkDir = false;
  const std::optional<std::string> chosen = screenWorkDir(options, madeWorkDir);
  if (!chosen) return kExitFailure;
  const std::string& workDir = *chosen;
  // One program per working directory: two would share G.BLD and the list files.
  const std::unique_ptr<WorkDirLock> lock = lockWorkDir(workDir);
  if (lock->takenByAnother()) {
    std::cerr << "korvale: another korvale is running in the working directory " << workDir
              << "; end it first, or start this one with --dir on another working directory\n";
    return kExitFailure;
  }
  HostFiles files(workDir, options.drives);
  std::cerr << tidyBeforeFirstFrame(files);
  std::unique_ptr<Printer> printer = makePrinter(options.printer.value_or(defaultPrinterSpec(workDir)));

  TextScreen screen;
  std::unique_ptr<FrontEnd> terminal = openFrontEnd(screen);
  // The screen save goes on every way out, the hard one after a way out
  // that took too long too.
  terminal->removeOnHardEnd(workDir, "G.BLD");
  // A terminating signal ends a wait for the print service at once.
  PrintStopCheck printStop([&] { return terminal->endRequested(); });
  Keyboard keyboard(terminal->keys());
  const auto environment = environmentMap();
  const auto path = environment.find("PATH");
  HostShell shell(EditorChoice{options.editor, environment}, path == environment.end() ? "" : path->second,
                  [&] { terminal->suspend(); }, [&] { terminal->resume(); }, [&] { terminal->tidyForShell(); },
                  [&] { return terminal->endRequested(); });
  shell.whenEditorStarts([&](int processId) { terminal->lentTo(processId); });
  // Printing and the disk may take a while: the screen drawn for it shows first.
  auto present = [&terminal] { terminal->present(); };
  PresentingPrinter shownPrinter(*printer, present);
  PresentingFiles shownFiles(files, present);
  System sys(Platform{screen, keyboard, terminal->clock(), terminal->speaker(), shownPrinter, shownFiles, shell});
  // Every way out but the exit question saves what would be lost first.
  auto leave = [&](const std::string& why) {
    std::string note = saveOnTheWayOut(sys, files, localTimestamp(), why, standardErrorIsTerminal());
    terminal->restore();
    return note;
  };
  try {
    startUp(sys);
    showStartNotes(sys, madeWorkDir ? workDir : "");
    removeStaleFilesAfterFirstFrame(*terminal, files);
    runMenus(sys);
  } catch (const ExitProgram& exit) {
    terminal->restore();
    return exit.status;
  } catch (const TerminationRequested& end) {
    std::cerr << leave(endReason(end.signal));
    return kExitSignalBase + end.signal;
  } catch (const Fault& fault) {
    std::string note = leave("ended by an error");
    std::cerr << errorReport(fault.code(), fault.place(), fault.hint()) << note;
    return kExitFailure;
  } catch (const std::exception& e) {
    std::string note = leave("ended by an error");
    std::cerr << errorReport(errc::kInternal, e.what(), "") << note;
    return kExitFailure;
  }
}

}  // namespace

static int runCommand(std::vector<std::string> args) {
  try {
    HostOptions options = parseOptions(std::move(args), environmentMap());
    switch (options.command) {
      case Command::Help: std::cout << helpText(options.helpTopic); return kExitOk;
      case Command::Version: std::cout << "korvale " << KORVALE_VERSION << "\n" << kVersionNotice; return kExitOk;
      case Command::Init: return initWorkingDirectory(options.arguments.front(), std::cout, std::cerr);
      case Command::Plan:
      case Command::Form:
      case Command::Mark:
      case Command::Ipex:
      case Command::Auto: return runBatch(options, std::cout, std::cerr);
      case Command::Serve: return runServeCommand(options, std::cout, std::cerr);
      case Command::Run: return runInteractive(options);
    }
  } catch (const OptionsError& e) {
    std::cerr << "korvale: " << e.message << "\n";
    return kExitUsage;
  } catch (const Fault& fault) {
    std::cerr << "korvale: " << faultInWords(fault) << "\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "korvale: " << e.what() << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

int main(int argc, char** argv) {
  const int status = runCommand(programArguments(argc, argv));
  beforeProgramEnds(status);
  return status;
}
