#pragma once
// The printing modules (korvale-fontconfig.so, korvale-cups.so), loaded on
// first use from where they are installed relative to the program, or from
// beside it in a build tree; never unloaded.
#include <string>

#include "platform/print_module_interface.h"

namespace korvale {

// The entry points of a module. Throws a Fault with a printer code when the
// module cannot be found or loaded.
const KorvaleFontconfigModule& fontconfigModule();
const KorvaleCupsModule& cupsModule();

// The folder of the running program.
std::string programDirectory();
// The font the package puts where it is known when the program is built
// (the CMake setting KORVALE_PACKAGED_FONT); empty when there is none.
std::string packagedFontFile();

// Looks for the modules in `dir` alone (for a program that is not run from
// the build or install tree, as the tests are).
void setPrintModuleDirectory(std::string dir);

}  // namespace korvale
