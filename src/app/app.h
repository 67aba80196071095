#pragma once
// The host program: options, the choice of backend, the batch commands.
#include <iosfwd>

#include "app/options.h"
#include "platform/files.h"

namespace korvale {

// Writes the default files into DIR (created if needed) and the drive folder
// A; files already there are kept. Returns the exit status.
int initWorkingDirectory(const std::string& dir, std::ostream& out, std::ostream& err);

// The error report of a fault that no recovery took: "Error", the code and
// the place, and the hint on a line of its own.
std::string errorReport(int code, const std::string& place, const std::string& hint);

}  // namespace korvale
