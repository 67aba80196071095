// The font of the PDF printouts on POSIX systems: KORVALE_FONT, else
// korvale.ttf beside the program, else DejaVu Sans Mono where the package
// puts it (the package depends on fonts-dejavu-core), else what fontconfig
// finds. fontconfig, and the many libraries it brings, are loaded only for
// that last step: reading its configuration costs more than the whole PDF.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/posix/print_modules.h"
#include "host/printout_font.h"
#include "platform/fault.h"

#ifndef KORVALE_PACKAGED_FONT
#define KORVALE_PACKAGED_FONT ""
#endif

namespace korvale {
namespace {

constexpr char kNoFontMessage[] =
    "no monospaced font with the box-drawing and shading characters was found "
    "(install fonts-dejavu-core or another such font)";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void appendPath(void* sink, const char* data, std::size_t size) {
  auto* paths = static_cast<std::vector<std::string>*>(sink);
  std::string_view all(data, size);
  while (!all.empty()) {
    const std::size_t end = all.find('\0');
    if (end != 0) paths->emplace_back(all.substr(0, end));
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
}

// The first of fontconfig's offers that is a TrueType font the printouts
// can use, asked once per process.
const pdf::PrintoutFont* fontconfigFont() {
  static std::unique_ptr<pdf::PrintoutFont> font;
  static bool searched = false;
  if (searched) return font.get();
  searched = true;
  std::vector<std::string> paths;
  char message[512] = "";
  if (fontconfigModule().printoutFonts(appendPath, &paths, message, sizeof message) != KORVALE_MODULE_OK)
    throw Fault(errc::kDeviceFault, std::string("PDF printout (fontconfig: ") + message + ")");
  for (const std::string& path : paths)
    if (readPrintoutFont(path, font).empty()) break;  // else not TrueType, or damaged: the next one
  return font.get();
}

}  // namespace

std::string packagedFontFile() { return KORVALE_PACKAGED_FONT; }

const pdf::PrintoutFont& printoutFont() {
  static std::unique_ptr<pdf::PrintoutFont> font;
  static std::string loadedFrom;
  // PDFs may be made on several threads (the class's pages): one finds the font.
  static std::mutex finding;
  const std::lock_guard<std::mutex> held(finding);
  if (const std::string named = environment("KORVALE_FONT"); !named.empty()) {
    if (font && loadedFrom == named) return *font;
    if (const std::string why = readPrintoutFont(named, font); !why.empty())
      throw Fault(errc::kDeviceFault, "PDF printout (" + named + ": " + why + ")",
                  "Name a monospaced TrueType font with box-drawing characters in KORVALE_FONT, or unset it.");
    loadedFrom = named;
    return *font;
  }
  std::vector<std::string> files{programDirectory() + "/korvale.ttf"};
  // A fontconfig configuration of the user's own chooses the font itself.
  if (environment("FONTCONFIG_FILE").empty() && !packagedFontFile().empty()) files.push_back(packagedFontFile());
  for (const std::string& file : files) {
    if (font && loadedFrom == file) return *font;
    if (::access(file.c_str(), F_OK) != 0) continue;
    if (readPrintoutFont(file, font).empty()) {
      loadedFrom = file;
      return *font;
    }
  }
  if (const pdf::PrintoutFont* found = fontconfigFont()) return *found;
  throw Fault(errc::kDeviceFault, std::string("PDF printout (") + kNoFontMessage + ")",
              "Install a monospaced font with box-drawing characters, for example fonts-dejavu-core.");
}

}  // namespace korvale
