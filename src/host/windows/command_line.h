#pragma once
// The words of a Windows command line, split as CommandLineToArgvW and the
// C runtime split it, without shell32: loading shell32 for this one call
// was a good part of every start under wine.
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The program's name first, then the arguments. The name ends at the next
// quote when it begins with one, else at the first blank or tab, and takes
// backslashes literally. In the arguments, blanks and tabs outside quotes
// part words; 2n backslashes before a quote are n backslashes and the quote
// opens or closes a quoted part; 2n+1 before a quote are n and a literal
// quote; backslashes before anything else are themselves. In a quoted part,
// a second quote right after the closing one is a literal quote, and a
// third after that leaves the quoted part again.
std::vector<std::wstring> splitCommandLine(std::wstring_view line);

}  // namespace korvale
