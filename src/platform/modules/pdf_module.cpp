// korvale-pdf.so: printer jobs rendered as PDF pages with cairo. The 80
// printer columns fill the page between its margins, in a monospaced font
// that fontconfig finds with the box-drawing and shading characters; each
// printed line is drawn as one run of glyphs, and a long line that repeats
// is kept once in the PDF.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "platform/modules/print_modules.h"

namespace korvale {
namespace {

constexpr double kMarginX = 42.0;  // [pt] about 15 mm
constexpr double kMarginY = 48.0;  // [pt]
constexpr int kColumns = 80;
constexpr char kPreferredFamily[] = "DejaVu Sans Mono";
constexpr char kNoFontMessage[] =
    "no monospaced font with the box-drawing and shading characters was found "
    "(install fonts-dejavu-core or another such font)";

// One printed page: rows of 80 cells, each a CP437 byte (0: nothing printed).
using Row = std::array<std::uint8_t, kColumns>;
using Page = std::vector<Row>;

bool blank(const Page& page) {
  for (const Row& row : page)
    for (std::uint8_t b : row)
      if (b != 0 && b != ' ') return false;
  return true;
}

// Lays a printer byte stream out on pages: CR back to column 1, LF down one
// line, FF a new page; a line past column 80 and a page past its last line go
// on, as the printer's automatic line end and page end do.
void layOut(std::string_view job, int linesPerPage, std::vector<Page>& pages) {
  Page page;
  int row = 0, column = 0;
  bool continued = false;  // the page began where the last one was full
  auto newPage = [&] {
    pages.push_back(std::move(page));
    page = Page{};
    row = 0;
  };
  auto lineFeed = [&] {
    if (++row >= linesPerPage) {
      newPage();
      continued = true;
    }
  };
  for (char ch : job) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b == '\r') {
      column = 0;
    } else if (b == '\n') {
      column = 0;
      lineFeed();
    } else if (b == '\f') {
      // A form feed right after a full page ends that page; it adds no
      // empty one (the PDF page holds fewer lines than the paper).
      column = 0;
      if (continued && blank(page)) {
        page = Page{};
        row = 0;
      } else {
        newPage();
      }
      continued = false;
    } else if (b >= 0x20 || b == '\t') {
      if (column >= kColumns) {
        column = 0;
        lineFeed();
      }
      if (b == '\t') b = ' ';
      while (static_cast<int>(page.size()) <= row) page.push_back(Row{});
      std::uint8_t& cell = page[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (b != ' ' || cell == 0) cell = b;  // a blank does not erase an overprinted character
      ++column;
    }
  }
  // A final form feed ends its page: what follows it is only the end of its
  // line, unless something was printed there.
  if (!blank(page)) pages.push_back(std::move(page));
}

// Characters a font must have to print the forms: ASCII and the CP437 box,
// block and shade characters.
bool coversPrintouts(FcCharSet* chars) {
  for (int b = 0x21; b < 0x7F; ++b)
    if (!FcCharSetHasChar(chars, static_cast<FcChar32>(b))) return false;
  for (int b = 0xB0; b <= 0xDF; ++b)
    if (!FcCharSetHasChar(chars, static_cast<FcChar32>(cp437ToUnicode(static_cast<std::uint8_t>(b))))) return false;
  return true;
}

// The monospaced font of every PDF, found once per process.
struct MonoFont {
  cairo_font_face_t* face = nullptr;
  bool measured = false;
  std::array<unsigned long, 256> glyph{};  // glyph index of each CP437 byte
  double advance = 0;                      // [pt] of a cell at font size 1
  double ascent = 0, descent = 0;          // [pt] at font size 1
};

MonoFont* findMonoFont() {
  static MonoFont font;
  static bool searched = false;
  if (searched) return font.face ? &font : nullptr;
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
  for (int i = 0; candidates && i < candidates->nfont && !font.face; ++i) {
    FcPattern* candidate = candidates->fonts[i];
    int spacing = 0;
    FcCharSet* chars = nullptr;
    if (FcPatternGetInteger(candidate, FC_SPACING, 0, &spacing) != FcResultMatch || spacing != FC_MONO) continue;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch || !coversPrintouts(chars)) continue;
    FcPattern* chosen = FcFontRenderPrepare(nullptr, wanted, candidate);
    if (!chosen) continue;
    font.face = cairo_ft_font_face_create_for_pattern(chosen);  // holds its own reference
    FcPatternDestroy(chosen);
    if (cairo_font_face_status(font.face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(font.face);
      font.face = nullptr;
    }
  }
  if (candidates) FcFontSetDestroy(candidates);
  FcPatternDestroy(wanted);
  return font.face ? &font : nullptr;
}

// The glyph index of every CP437 byte and the font's metrics, taken once
// from the font as the PDF surface scales it.
void measure(MonoFont& font, cairo_t* cr) {
  if (font.measured) return;
  constexpr double kSize = 10.0;
  cairo_set_font_size(cr, kSize);
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string utf8 = utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(b), false));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
      font.glyph[static_cast<std::size_t>(b)] = glyphs[0].index;
    cairo_glyph_free(glyphs);
  }
  cairo_glyph_t m{font.glyph['M'], 0, 0};
  cairo_text_extents_t extents{};
  cairo_scaled_font_glyph_extents(scaled, &m, 1, &extents);
  cairo_font_extents_t metrics{};
  cairo_scaled_font_extents(scaled, &metrics);
  font.advance = (extents.x_advance > 0 ? extents.x_advance : 6.0) / kSize;
  font.ascent = metrics.ascent / kSize;
  font.descent = metrics.descent / kSize;
  font.measured = true;
}

cairo_status_t appendToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::pair<KorvaleAppend, void*>*>(closure);
  out->first(out->second, reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void setMessage(char* message, std::size_t size, const std::string& text) {
  if (size == 0) return;
  std::snprintf(message, size, "%s", text.c_str());
}

int render(const KorvaleBytes* jobs, std::size_t jobCount, double pageWidth, double pageHeight, KorvaleAppend append,
           void* sink, char* message, std::size_t messageSize) {
  MonoFont* font = findMonoFont();
  if (!font) {
    setMessage(message, messageSize, kNoFontMessage);
    return KORVALE_MODULE_NO_FONT;
  }
  std::pair<KorvaleAppend, void*> out{append, sink};
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToSink, &out, pageWidth, pageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "korvale printout");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "korvale");
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, font->face);
  measure(*font, cr);

  // The font size that makes 80 columns fill the width between the margins;
  // lines are as high as the font's ascent and descent, so the box
  // characters of two lines meet.
  const double cellWidth = (pageWidth - 2 * kMarginX) / kColumns;
  const double size = cellWidth / font->advance;
  const double ascent = font->ascent * size;
  const double lineHeight = (font->ascent + font->descent) * size;
  const int linesPerPage = static_cast<int>((pageHeight - 2 * kMarginY) / lineHeight);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgb(cr, 0, 0, 0);

  // One glyph run per printed line: the glyphs of its characters at their
  // columns, blanks left out.
  std::vector<cairo_glyph_t> run;
  run.reserve(kColumns);
  auto glyphRun = [&](const Row& cells, double baseline) {
    run.clear();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::uint8_t b = cells[c];
      if (b == 0 || b == ' ') continue;
      run.push_back({font->glyph[b], kMarginX + static_cast<double>(c) * cellWidth, baseline});
    }
  };
  // A long line that comes again (the rules and the frame of a form, the
  // headings of a plan) is drawn once into a recording that the PDF keeps
  // as one form object; each copy after that only names it.
  constexpr std::size_t kSharedLineGlyphs = 16;
  std::unordered_map<std::string, cairo_surface_t*> sharedLines;  // nullptr: seen once
  auto drawLine = [&](const Row& cells, double top) {
    glyphRun(cells, top + ascent);
    if (run.empty()) return;
    if (run.size() < kSharedLineGlyphs) {
      cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
      return;
    }
    auto [line, first] = sharedLines.try_emplace(std::string(cells.begin(), cells.end()), nullptr);
    if (first) {
      cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
      return;
    }
    if (!line->second) {
      const cairo_rectangle_t extents{0, -lineHeight, pageWidth, 3 * lineHeight};
      line->second = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
      cairo_t* recording = cairo_create(line->second);
      cairo_set_font_face(recording, font->face);
      cairo_set_font_size(recording, size);
      cairo_set_source_rgb(recording, 0, 0, 0);
      glyphRun(cells, ascent);
      cairo_show_glyphs(recording, run.data(), static_cast<int>(run.size()));
      cairo_destroy(recording);
    }
    cairo_set_source_surface(cr, line->second, 0, top);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);  // the ink of the glyphs drawn directly
  };

  int pageCount = 0;
  std::vector<Page> pages;
  for (std::size_t j = 0; j < jobCount; ++j) {
    pages.clear();
    layOut(std::string_view(jobs[j].data, jobs[j].size), linesPerPage, pages);
    for (const Page& page : pages) {
      for (std::size_t r = 0; r < page.size(); ++r) drawLine(page[r], kMarginY + static_cast<double>(r) * lineHeight);
      cairo_show_page(cr);
      ++pageCount;
    }
  }
  if (pageCount == 0) cairo_show_page(cr);  // a PDF holds at least one page

  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  for (const auto& line : sharedLines)
    if (line.second) cairo_surface_destroy(line.second);
  if (status != CAIRO_STATUS_SUCCESS) {
    setMessage(message, messageSize, cairo_status_to_string(status));
    return KORVALE_MODULE_FAILED;
  }
  return KORVALE_MODULE_OK;
}

int renderGuarded(const KorvaleBytes* jobs, std::size_t jobCount, double widthPt, double heightPt,
                  KorvaleAppend append, void* sink, char* message, std::size_t messageSize) {
  try {
    return render(jobs, jobCount, widthPt, heightPt, append, sink, message, messageSize);
  } catch (const std::exception& e) {
    setMessage(message, messageSize, e.what());
  } catch (...) {
    setMessage(message, messageSize, "unknown failure");
  }
  return KORVALE_MODULE_FAILED;
}

constexpr KorvalePdfModule kModule{renderGuarded};

}  // namespace
}  // namespace korvale

extern "C" __attribute__((visibility("default"))) const KorvalePdfModule* korvale_pdf_module_v1(void) {
  return &korvale::kModule;
}
