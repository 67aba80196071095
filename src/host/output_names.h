#pragma once
// Names of output files and folders that Windows cannot keep as they are
// written. On Windows a name ending in a dot or a blank loses them (and a
// file made under it through a "\\?\" path cannot be opened or removed in
// Explorer), "out.pdf:x" writes a stream of the file out.pdf, and CON, NUL,
// AUX, COM1 (also as "nul.pdf") are devices, where a printout is lost
// without a word. The drive letters refuse such names already; every
// output the user names (--pdf, --into, file:, pdf:, dir:) is checked the
// same way before anything is written.
#include <string>

namespace korvale {

// Why Windows cannot keep an output named `hostPath` ("\" or "/" between
// its parts, maybe a drive "C:" first), in plain words, or "" when it can.
// The same answer on every host, so the rule is tested everywhere.
std::string windowsNameProblem(const std::string& hostPath);

// windowsNameProblem on Windows; on other hosts these are plain names: "".
std::string outputNameProblem(const std::string& hostPath);

}  // namespace korvale
