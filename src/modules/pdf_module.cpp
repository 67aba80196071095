// korvale-pdf.so: printer jobs rendered as PDF pages. The 80 printer columns
// fill the page between its margins, in a monospaced font that fontconfig
// finds with the box-drawing and shading characters. The printout is only a
// grid of glyphs, so the PDF is written here directly: each printed line is
// one text run of its CP437 bytes, which an embedded one-byte CMap maps to
// the font's glyphs; the font file is embedded whole, once per PDF. (A
// drawing library spends most of a page on general path and text machinery
// this grid never needs: written through cairo, a page cost five times as much.)
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/print_module_interface.h"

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

// The monospaced font of every PDF, found and measured once per process.
struct MonoFont {
  std::string file;                      // the font file, embedded as it is
  std::string postScriptName;
  std::array<std::uint16_t, 256> glyph{};  // glyph index of each CP437 byte
  double advance = 0;                      // [pt] of a cell at font size 1
  double ascent = 0, descent = 0;          // [pt] at font size 1
  std::array<long, 4> bbox{};              // [1/1000 of the size]
  double capHeight = 0;                    // [1/1000 of the size]
};

bool readFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Measures the font in `font.file`; false when it cannot be embedded whole
// (not a single TrueType font: the PDF maps its codes to TrueType glyphs).
bool measure(MonoFont& font) {
  const std::string_view tag(font.file.data(), font.file.size() < 4 ? font.file.size() : 4);
  if (tag != std::string_view("\0\1\0\0", 4) && tag != "true") return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool ok = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.file.data()),
                               static_cast<FT_Long>(font.file.size()), 0, &face) == 0 &&
            FT_IS_SCALABLE(face) && face->units_per_EM > 0 && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  if (ok) {
    for (int b = 0x20; b < 0x100; ++b)
      font.glyph[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(
          FT_Get_Char_Index(face, cp437ToUnicode(static_cast<std::uint8_t>(b), false)));
    const double em = face->units_per_EM;
    ok = FT_Load_Glyph(face, font.glyph['M'], FT_LOAD_NO_SCALE) == 0;
    const double advance = ok ? static_cast<double>(face->glyph->advance.x) : 0;
    font.advance = advance > 0 ? advance / em : 0.6;
    font.ascent = face->ascender / em;
    font.descent = -face->descender / em;
    font.bbox = {face->bbox.xMin * 1000 / face->units_per_EM, face->bbox.yMin * 1000 / face->units_per_EM,
                 face->bbox.xMax * 1000 / face->units_per_EM, face->bbox.yMax * 1000 / face->units_per_EM};
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    font.capHeight = (os2 && os2->sCapHeight > 0 ? os2->sCapHeight : face->ascender) * 1000 / em;
    const char* name = FT_Get_Postscript_Name(face);
    font.postScriptName = name ? name : "KorvaleMono";
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

MonoFont* findMonoFont() {
  static MonoFont font;
  static bool searched = false, found = false;
  if (searched) return found ? &font : nullptr;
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
  for (int i = 0; candidates && i < candidates->nfont && !found; ++i) {
    FcPattern* candidate = candidates->fonts[i];
    int spacing = 0, index = 0;
    FcCharSet* chars = nullptr;
    FcChar8* path = nullptr;
    if (FcPatternGetInteger(candidate, FC_SPACING, 0, &spacing) != FcResultMatch || spacing != FC_MONO) continue;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &chars) != FcResultMatch || !coversPrintouts(chars)) continue;
    if (FcPatternGetString(candidate, FC_FILE, 0, &path) != FcResultMatch) continue;
    if (FcPatternGetInteger(candidate, FC_INDEX, 0, &index) == FcResultMatch && index != 0) continue;
    font = MonoFont{};
    found = readFile(reinterpret_cast<const char*>(path), font.file) && measure(font);
  }
  if (!found) font = MonoFont{};
  if (candidates) FcFontSetDestroy(candidates);
  FcPatternDestroy(wanted);
  return found ? &font : nullptr;
}

// The PDF as it is written: bytes go to the caller's sink in large pieces,
// and the offset of each object is kept for the cross-reference table.
class PdfWriter {
 public:
  PdfWriter(KorvaleAppend append, void* sink) : append_(append), sink_(sink) { buffer_.reserve(kFlushAt + 65536); }

  std::string& out() { return buffer_; }
  std::size_t newObject() {
    offsets_.push_back(0);
    return offsets_.size() - 1;
  }
  void beginObject(std::size_t number) {
    offsets_[number] = written_ + buffer_.size();
    appendInt(number);
    buffer_ += " 0 obj\n";
  }
  void endObject() {
    buffer_ += "\nendobj\n";
    if (buffer_.size() >= kFlushAt) flush();
  }
  // An object that is a stream: `dictionary` without its brackets.
  void streamObject(std::size_t number, std::string_view dictionary, std::string_view data) {
    beginObject(number);
    buffer_ += "<< ";
    buffer_ += dictionary;
    buffer_ += " /Length ";
    appendInt(data.size());
    buffer_ += " >>\nstream\n";
    buffer_ += data;
    buffer_ += "\nendstream";
    endObject();
  }
  void appendInt(std::size_t n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    buffer_.append(digits, end);
  }
  void finish(std::size_t root, std::size_t info) {
    const std::size_t xref = written_ + buffer_.size();
    buffer_ += "xref\n0 ";
    appendInt(offsets_.size());
    buffer_ += "\n0000000000 65535 f \n";
    char entry[24];
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
      buffer_ += entry;
    }
    buffer_ += "trailer\n<< /Size ";
    appendInt(offsets_.size());
    buffer_ += " /Root ";
    appendInt(root);
    buffer_ += " 0 R /Info ";
    appendInt(info);
    buffer_ += " 0 R >>\nstartxref\n";
    appendInt(xref);
    buffer_ += "\n%%EOF\n";
    flush();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  void flush() {
    if (!buffer_.empty()) append_(sink_, buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
  }
  KorvaleAppend append_;
  void* sink_;
  std::string buffer_;
  std::size_t written_ = 0;
  std::vector<std::size_t> offsets_{0};  // object 0 is the free list's head
};

// A number as PDF content writes it: up to 3 decimals, no trailing zeros.
std::string number(double value) {
  char digits[48];
  auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3).ptr;
  std::string text(digits, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string hex2(unsigned value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 15], kHex[value & 15]};
}

// The CMaps of the font: character codes are the printer's CP437 bytes, one
// byte each, and each is also its CID; the ToUnicode CMap gives text back.
std::string encodingCMap() {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
         "/CMapName /Korvale-CP437 def\n/CMapType 1 def\n"
         "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
         "1 begincidrange\n<00> <FF> 0\nendcidrange\n"
         "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
}

std::string toUnicodeCMap() {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  for (unsigned first = 0x20; first < 0x100; first += 100) {
    const unsigned last = first + 100 < 0x100 ? first + 100 : 0x100;
    cmap += std::to_string(last - first) + " beginbfchar\n";
    for (unsigned b = first; b < last; ++b) {
      const auto u = static_cast<unsigned>(cp437ToUnicode(static_cast<std::uint8_t>(b), false));
      cmap += "<" + hex2(b) + "> <" + hex2(u >> 8) + hex2(u) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
}

void setMessage(char* message, std::size_t size, const std::string& text) {
  if (size == 0) return;
  std::snprintf(message, size, "%s", text.c_str());
}

// Objects of the font and the shared resources, before the pages.
std::size_t writeFont(PdfWriter& pdf, const MonoFont& font) {
  const std::size_t type0 = pdf.newObject(), cidFont = pdf.newObject(), descriptor = pdf.newObject(),
                    fontFile = pdf.newObject(), encoding = pdf.newObject(), toUnicode = pdf.newObject(),
                    cidToGid = pdf.newObject();
  const std::string name = "/" + font.postScriptName;
  auto ref = [](std::size_t n) { return std::to_string(n) + " 0 R"; };

  pdf.beginObject(type0);
  pdf.out() += "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding " + ref(encoding) +
               " /DescendantFonts [" + ref(cidFont) + "] /ToUnicode " + ref(toUnicode) + " >>";
  pdf.endObject();
  pdf.beginObject(cidFont);
  pdf.out() += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
               ref(descriptor) + " /W [0 255 " + number(font.advance * 1000) + "]" +
               " /CIDToGIDMap " + ref(cidToGid) + " >>";
  pdf.endObject();
  pdf.beginObject(descriptor);
  pdf.out() += "<< /Type /FontDescriptor /FontName " + name + " /Flags 5 /FontBBox [" +
               std::to_string(font.bbox[0]) + " " + std::to_string(font.bbox[1]) + " " +
               std::to_string(font.bbox[2]) + " " + std::to_string(font.bbox[3]) +
               "] /ItalicAngle 0 /Ascent " + number(font.ascent * 1000) + " /Descent " +
               number(-font.descent * 1000) + " /CapHeight " + number(font.capHeight) + " /StemV 80 " +
               "/FontFile2 " + ref(fontFile) + " >>";
  pdf.endObject();
  pdf.streamObject(fontFile, "/Length1 " + std::to_string(font.file.size()), font.file);
  pdf.streamObject(encoding,
                   "/Type /CMap /CMapName /Korvale-CP437 "
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
                   encodingCMap());
  pdf.streamObject(toUnicode, "", toUnicodeCMap());
  std::string map(512, '\0');
  for (std::size_t b = 0; b < 256; ++b) {
    map[2 * b] = static_cast<char>(font.glyph[b] >> 8);
    map[2 * b + 1] = static_cast<char>(font.glyph[b] & 0xFF);
  }
  pdf.streamObject(cidToGid, "", map);
  return type0;
}

int render(const KorvaleBytes* jobs, std::size_t jobCount, double pageWidth, double pageHeight, KorvaleAppend append,
           void* sink, char* message, std::size_t messageSize) {
  MonoFont* font = findMonoFont();
  if (!font) {
    setMessage(message, messageSize, kNoFontMessage);
    return KORVALE_MODULE_NO_FONT;
  }
  // The font size that makes 80 columns fill the width between the margins;
  // lines are as high as the font's ascent and descent, so the box
  // characters of two lines meet.
  const double cellWidth = (pageWidth - 2 * kMarginX) / kColumns;
  const double size = cellWidth / font->advance;
  const double ascent = font->ascent * size;
  const double lineHeight = (font->ascent + font->descent) * size;
  const int linesPerPage = static_cast<int>((pageHeight - 2 * kMarginY) / lineHeight);

  PdfWriter pdf(append, sink);
  pdf.out() += "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  const std::size_t catalog = pdf.newObject(), pageTree = pdf.newObject(), info = pdf.newObject(),
                    resources = pdf.newObject();
  const std::size_t fontObject = writeFont(pdf, *font);
  pdf.beginObject(resources);
  pdf.out() += "<< /Font << /F1 " + std::to_string(fontObject) + " 0 R >> >>";
  pdf.endObject();

  // Where each line starts: the text matrix of each column and row, as PDF
  // counts from the bottom of the page.
  std::vector<std::string> columnAt(kColumns), rowAt(static_cast<std::size_t>(linesPerPage > 0 ? linesPerPage : 1));
  for (std::size_t c = 0; c < columnAt.size(); ++c)
    columnAt[c] = "1 0 0 1 " + number(kMarginX + static_cast<double>(c) * cellWidth) + " ";
  for (std::size_t r = 0; r < rowAt.size(); ++r)
    rowAt[r] = number(pageHeight - (kMarginY + static_cast<double>(r) * lineHeight + ascent)) + " Tm [(";
  // Blanks within a line are moves to the next glyph, not blank glyphs, and
  // a gap wider than 10 em starts a new run, so that text taken from the PDF
  // has the gaps of the printout.
  std::vector<std::string> gapOf(kColumns + 1);
  for (std::size_t n = 1; n < gapOf.size(); ++n)
    gapOf[n] = ")" + number(-static_cast<double>(n) * font->advance * 1000) + "(";
  const std::string begin = "BT\n/F1 " + number(size) + " Tf\n";
  const std::string pageEnd = " 0 R /MediaBox [0 0 " + number(pageWidth) + " " + number(pageHeight) +
                              "] /Resources " + std::to_string(resources) + " 0 R /Contents ";

  std::vector<std::size_t> pageObjects;
  std::string content;
  auto writePage = [&](const Page* page) {
    content.assign(begin);
    for (std::size_t r = 0; page && r < page->size(); ++r) {
      const Row& cells = (*page)[r];
      std::size_t first = 0, end = cells.size();
      while (first < end && (cells[first] == 0 || cells[first] == ' ')) ++first;
      while (end > first && (cells[end - 1] == 0 || cells[end - 1] == ' ')) --end;
      if (first == end) continue;
      content += columnAt[first];
      content += rowAt[r < rowAt.size() ? r : rowAt.size() - 1];
      std::size_t gap = 0;
      for (std::size_t c = first; c < end; ++c) {
        const auto b = static_cast<char>(cells[c]);
        if (b == 0 || b == ' ') {
          ++gap;
          continue;
        }
        if (static_cast<double>(gap) * font->advance > 10) {
          content += ")] TJ\n";
          content += columnAt[c];
          content += rowAt[r < rowAt.size() ? r : rowAt.size() - 1];
        } else if (gap > 0) {
          content += gapOf[gap];
        }
        gap = 0;
        if (b == '(' || b == ')' || b == '\\') content += '\\';
        content += b;
      }
      content += ")] TJ\n";
    }
    content += "ET";
    const std::size_t stream = pdf.newObject(), pageObject = pdf.newObject();
    pdf.streamObject(stream, "", content);
    pdf.beginObject(pageObject);
    pdf.out() += "<< /Type /Page /Parent ";
    pdf.appendInt(pageTree);
    pdf.out() += pageEnd;
    pdf.appendInt(stream);
    pdf.out() += " 0 R >>";
    pdf.endObject();
    pageObjects.push_back(pageObject);
  };

  std::vector<Page> pages;
  for (std::size_t j = 0; j < jobCount; ++j) {
    pages.clear();
    layOut(std::string_view(jobs[j].data, jobs[j].size), linesPerPage, pages);
    for (const Page& page : pages) writePage(&page);
  }
  if (pageObjects.empty()) writePage(nullptr);  // a PDF holds at least one page

  pdf.beginObject(pageTree);
  pdf.out() += "<< /Type /Pages /Kids [";
  for (std::size_t n : pageObjects) {
    pdf.appendInt(n);
    pdf.out() += " 0 R ";
  }
  pdf.out() += "] /Count ";
  pdf.appendInt(pageObjects.size());
  pdf.out() += " >>";
  pdf.endObject();
  pdf.beginObject(catalog);
  pdf.out() += "<< /Type /Catalog /Pages " + std::to_string(pageTree) + " 0 R >>";
  pdf.endObject();
  pdf.beginObject(info);
  pdf.out() += "<< /Title (korvale printout) /Creator (korvale) /Producer (korvale) >>";
  pdf.endObject();
  pdf.finish(catalog, info);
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
