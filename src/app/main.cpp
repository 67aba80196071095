// korvale: VFR navigation exercises for flying instructors.
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/app.h"
#include "app/batch.h"
#include "app/options.h"
#include "platform/fault.h"
#include "platform/host/host_devices.h"
#include "platform/host/host_env.h"
#include "platform/presenting_devices.h"
#include "platform/terminal/terminal.h"
#include "app/menus.h"
#include "shell/system.h"

using namespace korvale;

namespace {

int runInteractive(const HostOptions& options) {
  std::string workDir = options.workDir;
  if (workDir.empty()) {
    WorkDirChoice choice = chooseWorkDir(environmentMap());
    workDir = choice.path;
    if (choice.dataHome && prepareDataHomeWorkDir(workDir, std::cerr) != kExitOk) return kExitFailure;
  }
  if (!directoryExists(workDir)) {
    std::cerr << "korvale: the working directory " << workDir << " does not exist; "
              << "create one with: korvale init " << workDir << "\n";
    return 1;
  }
  HostFiles files(workDir, options.drives);
  std::unique_ptr<Printer> printer = makePrinter(options.printer.value_or(defaultPrinterSpec(workDir)));

  TextScreen screen;
  std::unique_ptr<Terminal> terminal = Terminal::open(screen);
  if (environmentMap()["KORVALE_EXIT_AFTER_FIRST_DRAW"] == "1")  // the start-up benchmark: leave at the first menu
    terminal->setFrameObserver([&] { if (screen.softKeysShown()) { terminal->restore(); std::exit(0); } });
  Keyboard keyboard(terminal->keys());
  const auto environment = environmentMap();
  const auto path = environment.find("PATH");
  HostShell shell(chooseEditor(options.editor, environment), path == environment.end() ? "" : path->second,
                  [&] { terminal->suspend(); }, [&] { terminal->resume(); });
  // Printing and the disk may take a while: the screen drawn for it shows first.
  auto present = [&terminal] { terminal->present(); };
  PresentingPrinter shownPrinter(*printer, present);
  PresentingFiles shownFiles(files, present);
  System sys(Platform{screen, keyboard, terminal->clock(), terminal->speaker(), shownPrinter, shownFiles, shell});
  try {
    startUp(sys);
    runMenus(sys);
  } catch (const ExitProgram& exit) {
    terminal->restore();
    return exit.status;
  } catch (const Fault& fault) {
    terminal->restore();
    std::cerr << errorReport(fault.code(), fault.place(), fault.hint());
    return 1;
  } catch (const std::exception& e) {
    terminal->restore();
    std::cerr << errorReport(errc::kInternal, e.what(), "");
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    HostOptions options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), environmentMap());
    switch (options.command) {
      case Command::Help: std::cout << helpText(options.helpTopic); return kExitOk;
      case Command::Version: std::cout << "korvale " << KORVALE_VERSION << "\n"; return kExitOk;
      case Command::Init: return initWorkingDirectory(options.arguments.front(), std::cout, std::cerr);
      case Command::Plan:
      case Command::Form:
      case Command::Mark:
      case Command::Ipex: return runBatch(options, std::cout, std::cerr);
      case Command::Run: return runInteractive(options);
    }
  } catch (const OptionsError& e) {
    std::cerr << "korvale: " << e.message << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "korvale: " << e.what() << "\n";
    return kExitFailure;
  }
  return kExitOk;
}
