// Printer jobs rendered as PDF pages with cairo: the 80-column printer page
// on A4 portrait, in a monospaced font that has the box-drawing and shading
// characters.
#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "platform/host/printer_sinks.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVALE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVALE_LEAK_CHECKED 1
#endif
#endif
#ifdef KORVALE_LEAK_CHECKED
// fontconfig, which cairo asks for the font, keeps its configuration for the
// life of the process: one set of allocations, however many PDFs are drawn.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace korvale {
namespace {

constexpr double kPageWidth = 595.276;   // [pt] A4
constexpr double kPageHeight = 841.890;  // [pt]
constexpr double kMarginX = 42.0;        // [pt] about 15 mm
constexpr double kMarginY = 48.0;        // [pt]
constexpr int kColumns = 80;
constexpr char kFontFamily[] = "DejaVu Sans Mono";

// One printed page: rows of 80 cells, each a code point (0: nothing printed).
using Page = std::vector<std::vector<char32_t>>;

bool blank(const Page& page) {
  for (const auto& row : page)
    for (char32_t c : row)
      if (c != 0 && c != U' ') return false;
  return true;
}

// Lays a printer byte stream out on pages: CR back to column 1, LF down one
// line, FF a new page; a line past column 80 and a page past its last line go
// on, as the printer's automatic line end and page end do.
std::vector<Page> layOut(const std::string& job, int linesPerPage) {
  std::vector<Page> pages;
  Page page;
  int row = 0, column = 0;
  auto cell = [&]() -> char32_t& {
    while (static_cast<int>(page.size()) <= row) page.emplace_back(kColumns, 0);
    return page[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  };
  auto newPage = [&] {
    pages.push_back(std::move(page));
    page = Page{};
    row = 0;
  };
  auto lineFeed = [&] {
    if (++row >= linesPerPage) newPage();
  };
  for (char ch : job) {
    auto b = static_cast<unsigned char>(ch);
    if (b == '\r') {
      column = 0;
    } else if (b == '\n') {
      column = 0;
      lineFeed();
    } else if (b == '\f') {
      column = 0;
      newPage();
    } else if (b >= 0x20 || b == '\t') {
      if (column >= kColumns) {
        column = 0;
        lineFeed();
      }
      char32_t cp = b == '\t' ? U' ' : cp437ToUnicode(b, false);
      if (cp != U' ' || cell() == 0) cell() = cp;  // a blank does not erase an overprinted character
      ++column;
    }
  }
  // What follows the last form feed is only the end of its line, unless
  // something was printed there.
  if (!blank(page)) pages.push_back(std::move(page));
  return pages;
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string renderPrinterPdf(const std::vector<std::string>& jobs) {
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, &pdf, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "korvale printout");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "korvale");
  cairo_t* cr = cairo_create(surface);

  // The font size that makes 80 columns fill the width between the margins;
  // lines are as high as the font's ascent and descent, so the box
  // characters of two lines meet.
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10.0);
  cairo_text_extents_t m{};
  cairo_text_extents(cr, "M", &m);
  const double advanceAt10 = m.x_advance > 0 ? m.x_advance : 6.0;
  const double cellWidth = (kPageWidth - 2 * kMarginX) / kColumns;
  cairo_set_font_size(cr, 10.0 * cellWidth / advanceAt10);
  cairo_font_extents_t font{};
  cairo_font_extents(cr, &font);
  const double lineHeight = font.ascent + font.descent;
  const int linesPerPage = static_cast<int>((kPageHeight - 2 * kMarginY) / lineHeight);
  cairo_set_source_rgb(cr, 0, 0, 0);

  int pageCount = 0;
  for (const std::string& job : jobs) {
    for (const Page& page : layOut(job, linesPerPage)) {
      for (std::size_t r = 0; r < page.size(); ++r) {
        double baseline = kMarginY + static_cast<double>(r) * lineHeight + font.ascent;
        for (std::size_t c = 0; c < page[r].size(); ++c) {
          char32_t cp = page[r][c];
          if (cp == 0 || cp == U' ') continue;
          cairo_move_to(cr, kMarginX + static_cast<double>(c) * cellWidth, baseline);
          cairo_show_text(cr, utf8Encode(cp).c_str());
        }
      }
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
  if (status != CAIRO_STATUS_SUCCESS)
    throw Fault(errc::kDeviceFault, std::string("PDF printout (") + cairo_status_to_string(status) + ")");
  return pdf;
}

}  // namespace korvale
