// Fuzz target for the font file of the PDF printouts (KORVALE_FONT names
// any file): any bytes are read or refused with a FontError; a font that is
// read gives glyphs, outlines and a subset that is itself a font.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pdf/printer_pdf.h"
#include "pdf/truetype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale::pdf;
  using korvale::fuzz::check;
  const std::string bytes = korvale::fuzz::bytesOf(data, size);
  try {
    const TrueTypeFont font(bytes);
    std::vector<std::uint16_t> glyphs(1, 0);
    for (char32_t c : {U'A', U'g', U'0', U'─', U'│', U'┼', U'╬', U'▀', U'░', U'█'}) {
      const std::uint16_t glyph = font.glyphOf(c);
      glyphs.push_back(glyph);
      std::vector<FontRect> rects;
      if (font.rectangles(glyph, rects))
        for (const FontRect& r : rects) check(r.x0 < r.x1 && r.y0 < r.y1);
      font.advanceOf(glyph);
    }
    const TrueTypeFont subset(font.subset(glyphs));
    check(subset.unitsPerEm() == font.unitsPerEm());
  } catch (const FontError&) {
  }
  try {
    const PrintoutFont font(bytes);
    struct Discard : PdfSink {
      void write(std::string_view) override {}
    } sink;
    PrinterPdf pdf(font, 595.276, 841.890, sink);
    pdf.addJob("\xDA\xC4\xC5\xBF AB (\\) \xB0\r\n\f");
    pdf.finish();
  } catch (const FontError&) {
  }
  return 0;
}
