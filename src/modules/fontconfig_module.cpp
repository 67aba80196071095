// korvale-fontconfig.so: the font files of the PDF printouts as fontconfig
// finds them, for a program whose font is not where the package puts it.
// The program reads and checks the files itself (its bounded reader, its
// TrueType reader); fontconfig only names them.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "platform/cp437.h"
#include "platform/print_module_interface.h"

namespace korvale {
namespace {

constexpr char kPreferredFamily[] = "DejaVu Sans Mono";

void setMessage(char* message, std::size_t size, const std::string& text) {
  if (size == 0) return;
  std::snprintf(message, size, "%s", text.c_str());
}

// Characters a font must have to print the forms: ASCII and the CP437 box,
// block and shade characters (fontconfig knows them without opening the file).
bool coversPrintouts(FcCharSet* chars) {
  for (int b = 0x21; b < 0x7F; ++b)
    if (!FcCharSetHasChar(chars, static_cast<FcChar32>(b))) return false;
  for (int b = 0xB0; b <= 0xDF; ++b)
    if (!FcCharSetHasChar(chars, static_cast<FcChar32>(cp437ToUnicode(static_cast<std::uint8_t>(b))))) return false;
  return true;
}

// The file of a candidate that can print the forms, or nullptr.
const FcChar8* printoutFile(FcPattern* candidate) {
  int spacing = 0, index = 0;
  FcCharSet* chars = nullptr;
  FcChar8* path = nullptr;
  if (FcPatternGetInteger(candidate, FC_SPACING, 0, &spacing) != FcResultMatch || spacing != FC_MONO) return nullptr;
  if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch || !coversPrintouts(chars)) return nullptr;
  if (FcPatternGetString(candidate, FC_FILE, 0, &path) != FcResultMatch) return nullptr;
  // A font collection's later faces cannot be embedded as a file of their own.
  if (FcPatternGetInteger(candidate, FC_INDEX, 0, &index) == FcResultMatch && index != 0) return nullptr;
  return path;
}

int printoutFonts(KorvaleAppend append, void* sink, char* message, std::size_t messageSize) {
  try {
    FcPattern* wanted = FcPatternCreate();
    if (!wanted) throw std::bad_alloc();
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(kPreferredFamily));
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcPatternAddInteger(wanted, FC_SPACING, FC_MONO);
    FcPatternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(wanted, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcFontSet* candidates = FcFontSort(nullptr, wanted, FcFalse, nullptr, &result);
    for (int i = 0; candidates && i < candidates->nfont; ++i) {
      if (const FcChar8* path = printoutFile(candidates->fonts[i])) {
        const std::string file(reinterpret_cast<const char*>(path));
        append(sink, file.c_str(), file.size() + 1);
      }
    }
    if (candidates) FcFontSetDestroy(candidates);
    FcPatternDestroy(wanted);
    return KORVALE_MODULE_OK;
  } catch (const std::exception& e) {
    setMessage(message, messageSize, e.what());
  } catch (...) {
    setMessage(message, messageSize, "unknown failure");
  }
  return KORVALE_MODULE_FAILED;
}

constexpr KorvaleFontconfigModule kModule{printoutFonts};

}  // namespace
}  // namespace korvale

extern "C" __attribute__((visibility("default"))) const KorvaleFontconfigModule* korvale_fontconfig_module_v1(void) {
  return &korvale::kModule;
}
