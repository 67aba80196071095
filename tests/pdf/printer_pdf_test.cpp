// The PDF writer of the printouts, on its own: the font it reads and cuts
// down, and the PDF it writes, checked by the tools that read PDFs (qpdf,
// poppler, ghostscript).
#include "pdf/printer_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "support/test_support.h"

namespace korvale::pdf {
namespace {

using test::TempDir;

using test::commandOutput;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// DejaVu Sans Mono, the font the printouts are made for.
const std::string& dejaVuMono() {
  static const std::string bytes = [] {
    std::string path = commandOutput("fc-match -f '%{file}' 'DejaVu Sans Mono:spacing=mono'");
    return path.find("DejaVuSansMono.ttf") == std::string::npos ? std::string() : fileBytes(path);
  }();
  return bytes;
}

#define NEED_DEJAVU()                                                        \
  if (dejaVuMono().empty()) GTEST_SKIP() << "DejaVu Sans Mono (fonts-dejavu-core) is not installed"

class StringSink : public PdfSink {
 public:
  void write(std::string_view bytes) override { pdf.append(bytes); }
  std::string pdf;
};

std::string writePdf(const std::vector<std::string>& jobs, double width = 595.276, double height = 841.890) {
  static const PrintoutFont font(dejaVuMono());
  StringSink sink;
  PrinterPdf pdf(font, width, height, sink);
  for (const std::string& job : jobs) pdf.addJob(job);
  pdf.finish();
  return sink.pdf;
}

std::string textOf(const TempDir& dir, const std::string& pdf, const std::string& options = "-layout") {
  dir.write("t.pdf", pdf);
  test::expectSoundPdf(dir.file("t.pdf"));
  return commandOutput("pdftotext " + options + " -nopgbrk '" + dir.file("t.pdf") + "' -");
}

TEST(TrueTypeFont, DamagedFilesAreRefusedNotRead) {
  NEED_DEJAVU();
  EXPECT_THROW(PrintoutFont(""), FontError);
  EXPECT_THROW(PrintoutFont("not a font at all, just text"), FontError);
  EXPECT_THROW(PrintoutFont(std::string("OTTO") + std::string(400, '\0')), FontError);
  // Cut at every length up to the tables, and then at points all through
  // the file: each is refused or read, never read past its end.
  const std::string& whole = dejaVuMono();
  for (std::size_t size = 0; size < whole.size(); size += size < 4096 ? 7 : 4093) {
    try {
      PrintoutFont font(whole.substr(0, size));
      StringSink sink;
      PrinterPdf pdf(font, 595.276, 841.890, sink);
      pdf.addJob("\xDA\xC4\xBF AB \r\n\f");
      pdf.finish();
    } catch (const FontError&) {
    }
  }
  // A glyph table that points outside the file.
  std::string bad = whole;
  for (std::size_t at = 12; at + 16 <= 12 + 16 * 19; at += 16)
    if (bad.compare(at, 4, "loca") == 0) bad[at + 12] = '\x7F';  // its length
  EXPECT_THROW(PrintoutFont{bad}, FontError);
}

TEST(TrueTypeFont, CrossingsAreWholeBars) {
  NEED_DEJAVU();
  const TrueTypeFont font(dejaVuMono());
  std::vector<FontRect> cross, vertical, horizontal;
  ASSERT_TRUE(font.rectangles(font.glyphOf(U'┼'), cross));
  ASSERT_TRUE(font.rectangles(font.glyphOf(U'│'), vertical));
  ASSERT_TRUE(font.rectangles(font.glyphOf(U'─'), horizontal));
  ASSERT_EQ(vertical.size(), 1u);
  ASSERT_EQ(horizontal.size(), 1u);
  // The crossing is the two bars, so that rules and lines run through it.
  ASSERT_EQ(cross.size(), 2u);
  auto same = [](const FontRect& a, const FontRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
  };
  EXPECT_TRUE((same(cross[0], vertical[0]) && same(cross[1], horizontal[0])) ||
              (same(cross[1], vertical[0]) && same(cross[0], horizontal[0])));
  std::vector<FontRect> letter;
  EXPECT_FALSE(font.rectangles(font.glyphOf(U'O'), letter));  // curves
}

// A subset is a font of its own: its glyph i is the glyph asked for, with
// the same outline and advance, found by its character.
TEST(TrueTypeFont, ASubsetIsAFontOfTheGlyphsAskedFor) {
  NEED_DEJAVU();
  const TrueTypeFont font(dejaVuMono());
  // Å is a composite glyph: its parts come along.
  const std::vector<char32_t> characters = {0, U'A', U'┼', U'Å', U'g'};
  std::vector<std::uint16_t> glyphs;
  for (char32_t c : characters) glyphs.push_back(font.glyphOf(c));
  const std::string bytes = font.subset(glyphs, characters);
  EXPECT_LT(bytes.size(), 8000u);
  const TrueTypeFont subset(bytes);
  for (std::uint16_t i = 1; i < characters.size(); ++i) {
    EXPECT_EQ(subset.glyphOf(characters[i]), i);
    EXPECT_EQ(subset.advanceOf(i), font.advanceOf(glyphs[i]));
  }
  std::vector<FontRect> before, after;
  ASSERT_TRUE(font.rectangles(glyphs[2], before));
  ASSERT_TRUE(subset.rectangles(2, after));
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].y1, after[i].y1);
  // The subset draws: a page of it through ghostscript, whose TrueType
  // reader checks the tables.
  TempDir dir;
  dir.write("subset.ttf", bytes);
  const std::string gs = commandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -c '(" + dir.file("subset.ttf") +
                                       ") (r) file .loadfont' 2>&1 | head -3; echo done");
  EXPECT_EQ(gs.find("Error"), std::string::npos) << gs;
}

// Every character the printer can print, and the three that PDF strings
// must escape, read back as they were printed.
TEST(PrinterPdf, EveryPrinterCharacterReadsBack) {
  NEED_DEJAVU();
  TempDir dir;
  std::string job, expected;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n' || b == '\f' || b == '\t' || b == ' ' || b == 0xFF) continue;
    job += static_cast<char>(b);
    job += ' ';
    expected += utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(b))) + " ";
    if (job.size() >= 64) {
      job += "\r\n";
      expected.pop_back();
      expected += "\n";
    }
  }
  job += "\r\n(a) \\b\\ )(\r\n\f";
  expected += "\n(a) \\b\\ )(\n";
  const std::string text = textOf(dir, writePdf({job}));
  std::vector<std::string> got = test::linesOf(text), want = test::linesOf(expected);
  ASSERT_EQ(got.size(), want.size()) << text;
  for (std::size_t i = 0; i < want.size(); ++i) {
    while (!got[i].empty() && got[i].back() == ' ') got[i].pop_back();
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

// Words far apart on a line stay apart in the text taken from the PDF, and
// each stands at its own column: a long gap starts the text anew there
// instead of moving across it, so the rounding of a move cannot pile up
// along the line.
TEST(PrinterPdf, WordsAfterLongGapsStandAtTheirColumns) {
  NEED_DEJAVU();
  TempDir dir;
  const std::string far = "LEFT" + std::string(40, ' ') + "MIDDLE" + std::string(20, ' ') + "RIGHT";
  const std::string pdf = writePdf({far + "\r\n" + "A" + std::string(78, ' ') + "Z\r\n\f"});
  const std::string text = textOf(dir, pdf, "-raw");
  EXPECT_EQ(test::linesOf(text), (std::vector<std::string>{"LEFT MIDDLE RIGHT", "A Z"})) << text;

  const std::string boxes = commandOutput("pdftotext -bbox '" + dir.file("t.pdf") + "' -");
  const double cell = (595.276 - 2 * 42) / 80;
  const struct {
    const char* word;
    int column;  // from 0
  } words[] = {{"LEFT", 0}, {"MIDDLE", 44}, {"RIGHT", 70}, {"A", 0}, {"Z", 79}};
  for (const auto& w : words) {
    const std::size_t at = boxes.find(std::string(">") + w.word + "</word>");
    ASSERT_NE(at, std::string::npos) << w.word;
    const std::size_t x = boxes.rfind("xMin=\"", at);
    const double xMin = std::stod(boxes.substr(x + 6));
    EXPECT_NEAR(xMin, 42 + w.column * cell, 0.002) << w.word;
  }
}

TEST(PrinterPdf, TheFontIsASubsetAndEveryStreamIsCompressed) {
  NEED_DEJAVU();
  TempDir dir;
  const std::string pdf = writePdf({"PLAN \xDA\xC4\xC5\xBF\r\n\f"});
  dir.write("s.pdf", pdf);
  test::expectSoundPdf(dir.file("s.pdf"));
  const std::vector<std::string> fonts = test::linesOf(commandOutput("pdffonts '" + dir.file("s.pdf") + "'"));
  ASSERT_EQ(fonts.size(), 3u);
  // name  type  encoding  emb sub uni  object ID
  EXPECT_NE(fonts[2].find("+DejaVuSansMono"), std::string::npos) << fonts[2];
  EXPECT_NE(fonts[2].find(" yes yes yes "), std::string::npos) << fonts[2];
  // The whole font is 340 KB; the subset of a few letters, compressed, a few.
  EXPECT_LT(pdf.size(), 8000u);
  std::size_t streams = 0, compressed = 0;
  for (std::size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
    if (pdf.compare(at - 3, 3, "end") == 0) continue;
    ++streams;
    const std::size_t dict = pdf.rfind("<<", at);
    if (pdf.substr(dict, at - dict).find("/FlateDecode") != std::string::npos) ++compressed;
  }
  EXPECT_GE(streams, 4u);
  EXPECT_EQ(compressed, streams);
  // Ghostscript draws it without a complaint.
  const std::string gs = commandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + dir.file("s.pdf") +
                                       "' 2>&1; echo status $?");
  EXPECT_EQ(gs, "status 0\n");
}

// Pages are written as the jobs come, not held to the end.
TEST(PrinterPdf, PagesGoOutAsTheyAreMade) {
  NEED_DEJAVU();
  static const PrintoutFont font(dejaVuMono());
  StringSink sink;
  PrinterPdf pdf(font, 595.276, 841.890, sink);
  std::string form;
  for (int i = 0; i < 30; ++i) form += "\xDD  " + std::to_string(i) + "  \xB3" + std::string(60, '\xC4') + "\xDE\r\n";
  form += "\f";
  for (int i = 0; i < 200; ++i) pdf.addJob(form);
  const std::size_t before = sink.pdf.size();
  EXPECT_GT(before, 50000u);
  for (int i = 0; i < 200; ++i) pdf.addJob(form);
  EXPECT_GT(sink.pdf.size(), before + 50000u);
  pdf.finish();
  TempDir dir;
  dir.write("many.pdf", sink.pdf);
  EXPECT_EQ(test::pdfPages(dir.file("many.pdf")), 400);
}

// A sink that fails (a full disk) after some bytes: the failure comes back
// to the caller, whichever page it hits, and nothing more is written.
TEST(PrinterPdf, AFailingSinkStopsTheDocument) {
  NEED_DEJAVU();
  static const PrintoutFont font(dejaVuMono());
  class FullDisk : public PdfSink {
   public:
    explicit FullDisk(std::size_t room) : room_(room) {}
    void write(std::string_view bytes) override {
      if (bytes.size() > room_) throw std::runtime_error("disk full");
      room_ -= bytes.size();
      taken += bytes.size();
    }
    std::size_t taken = 0;

   private:
    std::size_t room_;
  };
  std::string form;
  for (int i = 0; i < 40; ++i) form += "\xDD " + std::to_string(i) + " \xB3" + std::string(60, '\xC4') + "\xDE\r\n";
  form += "\f";
  for (std::size_t room : {std::size_t{0}, std::size_t{100000}, std::size_t{400000}}) {
    SCOPED_TRACE(room);
    FullDisk sink(room);
    bool failed = false;
    try {
      PrinterPdf pdf(font, 595.276, 841.890, sink);
      for (int i = 0; i < 2000; ++i) pdf.addJob(form);
      pdf.finish();
    } catch (const std::runtime_error& e) {
      failed = std::string(e.what()) == "disk full";
    }
    EXPECT_TRUE(failed);
    EXPECT_LE(sink.taken, room);
  }
  // A document dropped half-way stops at once.
  StringSink sink;
  {
    PrinterPdf pdf(font, 595.276, 841.890, sink);
    for (int i = 0; i < 50; ++i) pdf.addJob(form);
  }
  EXPECT_EQ(sink.pdf.find("%%EOF"), std::string::npos);
}

// A grey image of a PDF's first page (pdftoppm), one byte a pixel.
struct GreyImage {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]); }
};

GreyImage render(const TempDir& dir, const std::string& pdf, int dpi) {
  dir.write("r.pdf", pdf);
  test::expectSoundPdf(dir.file("r.pdf"));
  GreyImage image;
  if (std::system(("pdftoppm -gray -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + dir.file("r.pdf") +
                   "' '" + dir.file("r") + "'")
                      .c_str()) != 0)
    return image;
  const std::string pgm = dir.read("r.pgm");
  std::size_t at = 0;
  auto field = [&] {
    while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    std::size_t end = at;
    while (end < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[end]))) ++end;
    std::string word = pgm.substr(at, end - at);
    at = end;
    return word;
  };
  if (field() != "P5") return image;
  image.width = std::stoi(field());
  image.height = std::stoi(field());
  field();  // the largest value
  image.pixels = pgm.substr(at + 1);
  if (image.pixels.size() != static_cast<std::size_t>(image.width * image.height)) image = GreyImage{};
  return image;
}

// The blank form of a four-leg exercise with procedure turns, as the printer
// gets it from the program.
std::string fourLegForm() {
  TempDir dir;
  dir.write("NAVEX04.DTA", "\"04\",500000,4,270,20,100,\"10:00:00\",5,4\r\n360,50\r\n90,74\r\n200,40\r\n300,30\r\n");
  return commandOutput("cd '" + dir.path() + "' && '" KORVALE_BINARY_DIR "/korvale' form --cp437 NAVEX04.DTA");
}

// The form's frame and rules join without seams, and the last row keeps
// clear of the rule under it, on either paper and at a screen's and a
// printer's resolution.
TEST(PrinterPdf, TheFormsFramesJoinAndNoRowTouchesThem) {
  NEED_DEJAVU();
  const std::string form = fourLegForm();
  ASSERT_NE(form.find("P R O C E D U R E"), std::string::npos);
  TempDir dir;
  for (const auto& [paper, width, height] : {std::tuple{"A4", 595.276, 841.890}, std::tuple{"Letter", 612.0, 792.0}}) {
    for (int dpi : {80, 300}) {
      SCOPED_TRACE(std::string(paper) + " at " + std::to_string(dpi) + " dpi");
      const GreyImage image = render(dir, writePdf({form}, width, height), dpi);
      ASSERT_GT(image.width, 0);
      const double px = dpi / 72.0, cell = (width - 2 * 42) / 80 * px;
      const double line = cell / 1233 * 2384;  // DejaVu Sans Mono: advance and line height in font units
      auto cellLeft = [&](int column) { return static_cast<int>(42 * px + (column - 1) * cell); };
      // The bottom rule: the lowest dark band in the leg number's column.
      const int x9 = static_cast<int>(cellLeft(9) + cell / 2);
      int bottom = image.height - 1;
      while (bottom > 0 && image.at(x9, bottom) > 64) --bottom;
      int top = bottom;
      while (top > 0 && image.at(x9, top - 1) <= 64) --top;
      ASSERT_GT(bottom - top, line / 3) << "no half-block rule found";
      // Its middle is solid from column 5 to column 75.
      const int middle = (top + bottom) / 2;
      int lightest = 0;
      for (int x = cellLeft(5) + 2; x < cellLeft(76) - 2; ++x) lightest = std::max(lightest, image.at(x, middle));
      EXPECT_LT(lightest, 40) << "a seam in the bottom rule";
      // The frame's left side (the left half of column 5) is solid from the
      // rule under the heading down to the bottom rule.
      const int xFrame = static_cast<int>(cellLeft(5) + cell / 4);
      int frameTop = top;
      while (frameTop > 0 && image.at(xFrame, frameTop - 1) <= 64) --frameTop;
      EXPECT_GT(top - frameTop, 8 * line) << "the frame is cut";
      int frameLightest = 0;
      for (int y = frameTop + 2; y < bottom - 2; ++y) frameLightest = std::max(frameLightest, image.at(xFrame, y));
      EXPECT_LT(frameLightest, 40) << "a seam in the frame";
      // Between the last row's leg number and the rule under it (after the
      // rule's soft edge), at least a quarter of a line stays white.
      auto rowWhite = [&](int row) {
        for (int x = cellLeft(9) + 1; x < cellLeft(10) - 1; ++x)
          if (image.at(x, row) < 200) return false;
        return true;
      };
      const int edge = top - 2;
      int y = edge;
      while (y > 0 && rowWhite(y)) --y;
      EXPECT_GE(edge - y, line / 4) << "the last row touches the rule";
      EXPECT_LT(edge - y, line) << "no leg number above the rule";
    }
  }
}

}  // namespace
}  // namespace korvale::pdf
