// Not built yet: the function leaves to the head of the main menu.
#include "ipex/ipex_mode.h"

#include "shell/screen_kit.h"

namespace korvale {

void enterIpexMode(System& sys) {
  sys.run.exerciseKind = ExerciseKind::Navex;
  drawBackground(sys);
  throw GoToMenu{Menu::Main};
}

}  // namespace korvale
