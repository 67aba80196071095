// CHANGE in the IPEX-mode menu: the stored fix list in the text editor.
#include <string>

#include "ipex/ipex_mode.h"
#include "core/recovery.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"

namespace korvale {

void editIpexList(System& sys) {
  withSharedRecovery(sys, [&] {
    CommandShell& shell = sys.io.shell;
    if (!shell.editorAvailable()) return msg::functionNotInstalled(sys);
    const std::string path = sys.run.dataDrive + exerciseFileName("IPEX", sys.ex.navexIdent);
    if (!shell.runEditor(sys.io.files.hostPath(path))) msg::functionNotInstalled(sys);
  });
}

}  // namespace korvale
