// PRINT in the IPEX-mode menu: the passing times from the stored fix list
// and its NAVEX exercise into "IPEXLST.TMP", then the answer sheet from it.
#include <string>

#include "ipex/answer_sheet.h"
#include "ipex/interpolation.h"
#include "ipex/ipex_messages.h"
#include "ipex/ipex_mode.h"
#include "core/recovery.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"

namespace korvale {

void computeInterpolationList(System& sys) {
  withSharedRecovery(sys, [&] {
    drawBackground(sys);
    msg::calculatingPassingTimes(sys);
    if (!sys.ex.inMemory()) msg::noExerciseInMemory(sys);
    auto& files = sys.io.files;
    const std::string ident = sys.ex.navexIdent;
    // Each file is named in the not-found message before it is read.
    const std::string ipexPath = sys.run.dataDrive + exerciseFileName("IPEX", ident);
    sys.run.chosenName = exerciseFileName("IPEX", ident, "");
    const std::string ipexBytes = files.read(ipexPath);
    const std::string navexPath = sys.run.dataDrive + exerciseFileName("NAVEX", ident);
    sys.run.chosenName = exerciseFileName("NAVEX", ident, "");
    const std::string navexBytes = files.read(navexPath);

    const InterpolationList list = interpolateStoredExercise(ipexBytes, ipexPath, navexBytes, navexPath, sys.ex);
    files.write(kInterpolationListFileName, writeInterpolationListFile(list));
    drawBackground(sys);
  });
}

void printInterpolationList(System& sys) {
  withSharedRecovery(sys, [&] {
    drawBackground(sys);
    msg::printingAnswerSheet(sys);
    const InterpolationList list =
        readInterpolationListFile(sys.io.files.read(kInterpolationListFileName), kInterpolationListFileName);
    sys.ex.navexIdent = list.navexIdent;
    sys.printer.setJobTitle(printoutTitle(ExerciseKind::Ipex, list.navexIdent, "ipex"));
    try {
      writeInterpolationPrintout(sys.printer, list, sys.settings, sys.run.currentRow);
      sys.printer.finishJob();
      noteWherePrintoutWent(sys);
    } catch (...) {
      sys.printer.abandonJob();
      throw;
    }
    // Only a printout that has ended gives up its list.
    sys.io.files.remove(kInterpolationListFileName);
    drawBackground(sys);
  });
}

}  // namespace korvale
