#pragma once
// What the program writes to a file the user names.

namespace korvale {

// A PDF, which begins "%PDF-", or the printer byte stream, in which every
// printout ends with a form feed (and its line end).
enum class OutputKind { Pdf, PrinterBytes };

}  // namespace korvale
