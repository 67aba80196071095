#pragma once
// Printer jobs (CP437 byte streams of an 80-column printer) as one PDF,
// written page by page as the jobs come: memory stays the same however many
// pages there are.
//
// The printout is only a grid of characters, so the PDF is written here
// directly (a drawing library would spend most of a page on general path and
// text machinery this grid never needs). Each printed line is one text run of
// its CP437 bytes in the embedded font, subset to the characters used and
// compressed. Box-drawing and block characters are also drawn as one filled
// path a page, so that lines and frames join without seams at any
// resolution; their glyphs in the font are empty and only give the text
// back. The code is plain C++ and zlib, shared by every host.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/truetype.h"

namespace korvale::pdf {

// The monospaced font of the printouts, checked and prepared once: the
// glyph of each CP437 byte, and the rectangles of the box characters.
class PrintoutFont {
 public:
  // Throws FontError when the file is not a TrueType font, is not
  // monospaced or lacks the characters the printouts need (ASCII and the
  // CP437 box, block and shade characters).
  explicit PrintoutFont(std::string fileBytes);

  const TrueTypeFont& font() const { return font_; }
  std::uint16_t glyphOf(std::uint8_t code) const { return glyph_[code]; }
  std::int32_t advance() const { return advance_; }  // font units, every cell
  // The rectangles drawn for a code, in font units from its cell's origin
  // on the baseline; empty for a code drawn by its glyph.
  const std::vector<FontRect>& drawnAs(std::uint8_t code) const { return drawn_[code]; }

 private:
  TrueTypeFont font_;
  std::array<std::uint16_t, 256> glyph_{};
  std::array<std::vector<FontRect>, 256> drawn_;
  std::int32_t advance_ = 0;
};

// Takes the PDF's bytes as they are written.
class PdfSink {
 public:
  virtual ~PdfSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

class PrinterPdf {
 public:
  // Pages of width x height points (portrait), 80 columns across.
  PrinterPdf(const PrintoutFont& font, double widthPt, double heightPt, PdfSink& sink);
  ~PrinterPdf();
  PrinterPdf(const PrinterPdf&) = delete;
  PrinterPdf& operator=(const PrinterPdf&) = delete;

  // One printer job: CR back to column 1, LF down a line, FF a new page; a
  // line past column 80 and a page past its last line go on, as the
  // printer's automatic line end and page end do. A final form feed ends
  // the job's last page. Other control bytes print as their CP437 glyphs
  // (an ident typed with Esc), as in the text printouts; a tab is a blank.
  void addJob(std::string_view job);
  // Writes the font, the page tree and the cross-reference table; a
  // document without pages gets one empty page.
  void finish();

  int linesPerPage() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvale::pdf
