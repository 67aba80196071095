#pragma once
// The checks of a command's outputs before anything is written: a printer
// spec that names a printer, and output files that replace no input and can
// be kept under their names. Each throws OptionsError.
#include <string>

#include "app/options.h"

namespace korvale {

// A printer spec that names no printer is a usage error wherever it is given.
void checkPrinterSpec(const std::string& spec, const std::string& where);
// An output never replaces an input of the same command, nor a file of
// another kind than its own. `prints`: the command sends its printouts to
// the printer; `printerGiven`: --printer was given (else KORVALE_PRINTER).
void checkOutputFiles(const HostOptions& o, bool prints, bool printerGiven);

}  // namespace korvale
