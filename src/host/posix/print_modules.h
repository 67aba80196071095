#pragma once
// The printing modules (korvale-pdf.so, korvale-cups.so), loaded on first
// use from where they are installed relative to the program, or from beside
// it in a build tree; never unloaded.
#include <string>

#include "platform/print_module_interface.h"

namespace korvale {

// The entry points of a module. Throws a Fault with a printer code when the
// module cannot be found or loaded.
const KorvalePdfModule& pdfModule();
const KorvaleCupsModule& cupsModule();

// The font file of the PDF printouts when the program has one: KORVALE_FONT,
// else korvale.ttf beside the program; empty when the PDF module is to ask
// fontconfig for one.
std::string pdfFontFile();

// Looks for the modules in `dir` alone (for a program that is not run from
// the build or install tree, as the tests are).
void setPrintModuleDirectory(std::string dir);

}  // namespace korvale
