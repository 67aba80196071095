// CHANGE in the IPEX-mode menu: the stored fix list in the text editor.
#include <string>

#include "ipex/ipex_mode.h"
#include "platform/fault.h"
#include "core/recovery.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"

namespace korvale {

void editIpexList(System& sys) {
  withSharedRecovery(sys, [&] {
    CommandShell& shell = sys.io.shell;
    if (!shell.editorAvailable()) return msg::functionNotInstalled(sys);
    // The editor works on a copy; the list goes back through the drive, as
    // every other file does, and only when the user changed it.
    const std::string name = exerciseFileName("IPEX", sys.ex.navexIdent);
    const std::string path = sys.run.dataDrive + name;
    std::string stored;
    try {
      stored = sys.io.files.read(path);
    } catch (const Fault& fault) {
      if (fault.code() != errc::kFileNotFound) throw;  // a missing list is begun in the editor
    }
    std::string edited = stored;
    if (!shell.editText(name, edited)) return msg::functionNotInstalled(sys);
    if (edited != stored) sys.io.files.write(path, edited);
  });
}

}  // namespace korvale
