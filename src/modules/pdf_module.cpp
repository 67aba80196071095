// korvale-pdf.so: printer jobs written as PDF by the portable writer of
// pdf/printer_pdf.h, in a monospaced font that fontconfig finds with the
// box-drawing and shading characters. fontconfig is asked once per process,
// and only when the program names no font file of its own.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "pdf/printer_pdf.h"
#include "platform/cp437.h"
#include "platform/print_module_interface.h"

struct KorvalePdfDocument;

namespace korvale {
namespace {

constexpr char kPreferredFamily[] = "DejaVu Sans Mono";
constexpr char kNoFontMessage[] =
    "no monospaced font with the box-drawing and shading characters was found "
    "(install fonts-dejavu-core or another such font)";

void setMessage(char* message, std::size_t size, const std::string& text) {
  if (size == 0) return;
  std::snprintf(message, size, "%s", text.c_str());
}

bool readFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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

// The font fontconfig finds, looked for once per process.
const pdf::PrintoutFont* systemFont() {
  static std::unique_ptr<pdf::PrintoutFont> font;
  static bool searched = false;
  if (searched) return font.get();
  searched = true;

  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(kPreferredFamily));
  FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcPatternAddInteger(wanted, FC_SPACING, FC_MONO);
  FcPatternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(wanted, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcFontSet* candidates = FcFontSort(nullptr, wanted, FcFalse, nullptr, &result);
  for (int i = 0; candidates && i < candidates->nfont && !font; ++i) {
    FcPattern* candidate = candidates->fonts[i];
    int spacing = 0, index = 0;
    FcCharSet* chars = nullptr;
    FcChar8* path = nullptr;
    if (FcPatternGetInteger(candidate, FC_SPACING, 0, &spacing) != FcResultMatch || spacing != FC_MONO) continue;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch || !coversPrintouts(chars)) continue;
    if (FcPatternGetString(candidate, FC_FILE, 0, &path) != FcResultMatch) continue;
    if (FcPatternGetInteger(candidate, FC_INDEX, 0, &index) == FcResultMatch && index != 0) continue;
    std::string bytes;
    if (!readFile(reinterpret_cast<const char*>(path), bytes)) continue;
    try {
      font = std::make_unique<pdf::PrintoutFont>(std::move(bytes));
    } catch (const pdf::FontError&) {
      // not a TrueType font (the PDF maps its codes to TrueType glyphs): the next one
    }
  }
  if (candidates) FcFontSetDestroy(candidates);
  FcPatternDestroy(wanted);
  return font.get();
}

// A font file the program names, read once per process.
const pdf::PrintoutFont& namedFont(const std::string& path) {
  static std::string loadedPath;
  static std::unique_ptr<pdf::PrintoutFont> font;
  if (font && loadedPath == path) return *font;
  std::string bytes;
  if (!readFile(path.c_str(), bytes)) throw pdf::FontError("cannot read " + path);
  try {
    font = std::make_unique<pdf::PrintoutFont>(std::move(bytes));
  } catch (const pdf::FontError& e) {
    throw pdf::FontError(path + ": " + e.what());
  }
  loadedPath = path;
  return *font;
}

class CallbackSink : public pdf::PdfSink {
 public:
  CallbackSink(KorvaleAppend append, void* sink) : append_(append), sink_(sink) {}
  void write(std::string_view bytes) override { append_(sink_, bytes.data(), bytes.size()); }

 private:
  KorvaleAppend append_;
  void* sink_;
};

}  // namespace
}  // namespace korvale

struct KorvalePdfDocument {
  KorvalePdfDocument(const korvale::pdf::PrintoutFont& font, double width, double height, KorvaleAppend append,
                     void* sink)
      : out(append, sink), pdf(font, width, height, out) {}
  korvale::CallbackSink out;
  korvale::pdf::PrinterPdf pdf;
};

namespace korvale {
namespace {

// Runs `step`; an exception becomes a status and a message (none may
// cross the C interface).
template <typename Step>
int guarded(char* message, std::size_t messageSize, Step step) {
  try {
    step();
    return KORVALE_MODULE_OK;
  } catch (const pdf::FontError& e) {
    setMessage(message, messageSize, e.what());
    return KORVALE_MODULE_NO_FONT;
  } catch (const std::bad_alloc&) {
    setMessage(message, messageSize, "out of memory");
  } catch (const std::exception& e) {
    setMessage(message, messageSize, e.what());
  } catch (...) {
    setMessage(message, messageSize, "unknown failure");
  }
  return KORVALE_MODULE_FAILED;
}

int begin(const char* fontFile, double widthPt, double heightPt, KorvaleAppend append, void* sink,
          KorvalePdfDocument** document, char* message, std::size_t messageSize) {
  *document = nullptr;
  return guarded(message, messageSize, [&] {
    const pdf::PrintoutFont* font = nullptr;
    if (fontFile && *fontFile) {
      font = &namedFont(fontFile);
    } else if (!(font = systemFont())) {
      throw pdf::FontError(kNoFontMessage);
    }
    *document = new KorvalePdfDocument(*font, widthPt, heightPt, append, sink);
  });
}

int addJob(KorvalePdfDocument* document, KorvaleBytes job, char* message, std::size_t messageSize) {
  return guarded(message, messageSize, [&] { document->pdf.addJob(std::string_view(job.data, job.size)); });
}

int finish(KorvalePdfDocument* document, char* message, std::size_t messageSize) {
  const int status = guarded(message, messageSize, [&] { document->pdf.finish(); });
  delete document;
  return status;
}

void discard(KorvalePdfDocument* document) { delete document; }

constexpr KorvalePdfModule kModule{begin, addJob, finish, discard};

}  // namespace
}  // namespace korvale

extern "C" __attribute__((visibility("default"))) const KorvalePdfModule* korvale_pdf_module_v2(void) {
  return &korvale::kModule;
}
