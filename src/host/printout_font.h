#pragma once
// The font of the PDF printouts. Each host finds it its own way (the
// program's setting, the file beside the program, where the package puts
// it, the system's fonts); every file is read through the bounded reader,
// so that a FIFO, a device or an endless file is refused at once.
#include <cstddef>
#include <memory>
#include <string>

#include "pdf/printer_pdf.h"

namespace korvale {

// No real font file is this large (DejaVu Sans Mono: 340 KB; large CJK
// fonts about 20 MB).
inline constexpr std::size_t kMaxFontBytes = std::size_t{64} << 20;

// The font of the printouts, found and checked once per process. Throws a
// Fault with a printer code that says which file was tried and why none
// will do.
const pdf::PrintoutFont& printoutFont();

// A font file read and checked: why it will not do ("" when `font` holds it).
std::string readPrintoutFont(const std::string& path, std::unique_ptr<pdf::PrintoutFont>& font);

}  // namespace korvale
