#include "pdf/printer_pdf.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "pdf/page_content.h"
#include "platform/cp437.h"

namespace korvale::pdf {
namespace {

constexpr double kMarginX = 42.0;  // [pt] about 15 mm
constexpr double kMarginY = 48.0;  // [pt]
// Lines are as high as the font's ascent and descent, so that the box
// characters of two lines meet. Text stands a tenth of a line above the
// cells' baseline: centred on the font's baseline, a row of digits came
// within a fifth of a line of a half-block rule under it and looked as if
// it touched it, while the rules at mid-line keep their distance.
constexpr double kTextRaise = 0.1;
// Each printed line is one text run, blanks included; a gap wider than this
// many em starts a new run at its column, so that the rounding of the
// advances cannot pile up along the line.
constexpr double kLongestGapEm = 10;
constexpr std::size_t kFlushAt = 1 << 16;

// One printed page: rows of 80 cells.
using Page = std::vector<Row>;

bool blank(const Page& page) {
  for (const Row& row : page)
    for (std::uint8_t b : row)
      if (!blankCell(b)) return false;
  return true;
}

std::string numberText(double value, int decimals = 3) {
  std::string s;
  appendNumber(s, value, decimals);
  return s;
}

std::string hex4(unsigned value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(value >> shift) & 15];
  return s;
}

bool codePrinted(std::uint8_t b) { return b >= 0x20 || (b != 0 && b != '\r' && b != '\n' && b != '\f'); }

}  // namespace

PrintoutFont::PrintoutFont(std::string fileBytes) : font_(std::move(fileBytes)) {
  for (int b = 1; b < 256; ++b)
    glyph_[static_cast<std::size_t>(b)] = font_.glyphOf(cp437ToUnicode(static_cast<std::uint8_t>(b), true));
  glyph_[' '] = font_.glyphOf(U' ');
  advance_ = font_.advanceOf(glyph_['M']);
  auto needed = [](int b) { return (b > 0x20 && b < 0x7F) || (b >= 0xB0 && b <= 0xDF); };
  for (int b = 0x21; b < 0x100; ++b) {
    const std::uint16_t glyph = glyph_[static_cast<std::size_t>(b)];
    if (glyph == 0 && needed(b))
      throw FontError("the font lacks the box-drawing and shading characters of the printouts");
    if (glyph != 0 && needed(b) && font_.advanceOf(glyph) != advance_) throw FontError("the font is not monospaced");
  }
  if (advance_ <= 0) throw FontError("the font is not monospaced");
  // Box-drawing and block characters, drawn as rectangles where their
  // outlines are made of them (the shades stay glyphs: they tile as they are).
  for (int b = 0xB3; b <= 0xDF; ++b) {
    std::vector<FontRect> rects;
    if (font_.rectangles(glyph_[static_cast<std::size_t>(b)], rects) && !rects.empty())
      drawn_[static_cast<std::size_t>(b)] = std::move(rects);
  }
}

struct PrinterPdf::State {
  State(const PrintoutFont& f, double w, double h, PdfSink& s) : font(f), sink(s), width(w), height(h) {}

  const PrintoutFont& font;
  PdfSink& sink;
  double width, height;
  int lines = 1;

  std::string out;  // bytes not yet given to the sink
  std::uint64_t written = 0;
  std::vector<std::uint64_t> offsets{0};  // of each object; object 0 heads the free list
  std::vector<std::size_t> pageObjects;
  std::size_t catalog = 0, tree = 0, info = 0, resources = 0;
  std::array<bool, 256> used{};
  bool finished = false;

  PageLayout layout;  // where text goes
  std::string textBegin, pageEnd, pathBegin;
  std::string content, packed;
  std::vector<FontRect> rects;

  z_stream zip{};
  bool zipReady = false;

  // Pages are compressed and written by a second thread while the next
  // ones are laid out (compression is half of a page's time). The queue
  // holds a few pages at most, so memory stays flat.
  struct PageObjects {
    std::string content;
    std::size_t stream = 0, page = 0;
  };
  static constexpr std::size_t kQueuedPages = 32, kWakeAt = 8;
  std::size_t objectCount = 1;  // object numbers given out (by the first thread)
  std::thread writer;
  std::mutex lock;
  std::condition_variable work, room;
  std::deque<PageObjects> queue;
  std::vector<std::string> spare;  // content buffers to use again
  bool stopping = false, abandoned = false, inline_ = false;
  std::exception_ptr failure;

  // The job being laid out.
  Page page;
  int row = 0, column = 0;
  bool continued = false;  // the page began where the last one was full

  ~State() {
    stopWriter(true);
    if (zipReady) deflateEnd(&zip);
  }

  std::size_t newObject() { return objectCount++; }
  void beginObject(std::size_t number) {
    if (offsets.size() <= number) offsets.resize(number + 1, 0);
    offsets[number] = written + out.size();
    appendInt(out, static_cast<long long>(number));
    out += " 0 obj\n";
  }
  void endObject() {
    out += "\nendobj\n";
    if (out.size() >= kFlushAt) flush();
  }
  void flush() {
    if (out.empty()) return;
    sink.write(out);
    written += out.size();
    out.clear();
  }
  void ref(std::size_t number) {
    appendInt(out, static_cast<long long>(number));
    out += " 0 R";
  }

  std::string_view compress(std::string_view data) {
    if (!zipReady) {
      if (deflateInit_(&zip, Z_DEFAULT_COMPRESSION, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK)
        throw std::runtime_error("the compressor cannot start");
      zipReady = true;
    } else {
      deflateReset(&zip);
    }
    packed.resize(deflateBound(&zip, static_cast<uLong>(data.size())));
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip.avail_in = static_cast<uInt>(data.size());
    zip.next_out = reinterpret_cast<Bytef*>(packed.data());
    zip.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&zip, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("the compressor failed");
    packed.resize(static_cast<std::size_t>(zip.total_out));
    return packed;
  }

  // A compressed stream object; `dictionary` without its brackets.
  void streamObject(std::size_t number, std::string_view dictionary, std::string_view data) {
    const std::string_view zipped = compress(data);
    beginObject(number);
    out += "<< ";
    out += dictionary;
    out += " /Filter /FlateDecode /Length ";
    appendInt(out, static_cast<long long>(zipped.size()));
    out += " >>\nstream\n";
    out += zipped;
    out += "\nendstream";
    endObject();
  }

  void writePage(const Page* cells);
  void writePageObjects(const PageObjects& objects);
  void submit(PageObjects objects);
  void writerLoop();
  // Waits for the writer to write what it has (or, `abandon`: to drop it).
  void stopWriter(bool abandon);
  void writeFont(std::size_t type0);
  void layOut(std::string_view job);
};

void PrinterPdf::State::writePage(const Page* cells) {
  content.assign(textBegin);
  rects.clear();
  for (std::size_t r = 0; cells && r < cells->size(); ++r) {
    appendTextRun(content, (*cells)[r], r, layout, used);
    addRowRectangles((*cells)[r], r, font, layout.lineUnits, rects);
  }
  content += "ET";
  if (!rects.empty()) {
    // The page's boxes are one path, so that the rasterizer fills their
    // joins without seams.
    joinColumns(rects);
    content += pathBegin;
    appendRectangles(content, rects);
    content += "f Q";
  }
  PageObjects objects;
  objects.stream = newObject();
  objects.page = newObject();
  pageObjects.push_back(objects.page);
  objects.content.swap(content);
  submit(std::move(objects));
}

void PrinterPdf::State::writePageObjects(const PageObjects& objects) {
  streamObject(objects.stream, "", objects.content);
  beginObject(objects.page);
  out += "<< /Type /Page /Parent ";
  ref(tree);
  out += pageEnd;
  ref(objects.stream);
  out += " >>";
  endObject();
}

void PrinterPdf::State::submit(PageObjects objects) {
  // The first page is written here, so that a one-page PDF starts no
  // thread; the writer takes over from the second.
  if (!writer.joinable() && !inline_ && pageObjects.size() > 1) {
    try {
      writer = std::thread([this] { writerLoop(); });
    } catch (const std::system_error&) {
      inline_ = true;  // no thread to be had: the pages are written here
    }
  }
  if (inline_ || !writer.joinable()) {
    writePageObjects(objects);
    content.swap(objects.content);
    return;
  }
  std::unique_lock<std::mutex> held(lock);
  room.wait(held, [&] { return queue.size() < kQueuedPages || failure; });
  if (failure) std::rethrow_exception(failure);
  queue.push_back(std::move(objects));
  if (!spare.empty()) {
    content.swap(spare.back());
    spare.pop_back();
  }
  // The writer is woken for a batch of pages, not for each one.
  const bool wake = queue.size() == kWakeAt;
  held.unlock();
  if (wake) work.notify_one();
}

void PrinterPdf::State::writerLoop() {
  std::deque<PageObjects> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> held(lock);
      for (PageObjects& done : batch) spare.push_back(std::move(done.content));
      batch.clear();
      work.wait(held, [&] { return queue.size() >= kWakeAt || stopping; });
      if (queue.empty() || abandoned) return;
      batch.swap(queue);
    }
    room.notify_one();
    try {
      for (const PageObjects& objects : batch) writePageObjects(objects);
    } catch (...) {
      std::lock_guard<std::mutex> held(lock);
      failure = std::current_exception();
      queue.clear();
      room.notify_all();
      return;
    }
  }
}

void PrinterPdf::State::stopWriter(bool abandon) {
  if (!writer.joinable()) return;
  {
    std::lock_guard<std::mutex> held(lock);
    stopping = true;
    abandoned = abandon;
  }
  work.notify_one();
  writer.join();
}

void PrinterPdf::State::layOut(std::string_view job) {
  page.clear();
  row = 0;
  column = 0;
  continued = false;
  auto newPage = [&] {
    writePage(&page);
    page.clear();
    row = 0;
  };
  auto lineFeed = [&] {
    if (++row >= lines) {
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
        page.clear();
        row = 0;
      } else {
        newPage();
      }
      continued = false;
    } else if (codePrinted(b)) {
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
  if (!blank(page)) writePage(&page);
  page.clear();
}

void PrinterPdf::State::writeFont(std::size_t type0) {
  const TrueTypeFont& ttf = font.font();
  // Glyph i of the subset is the glyph of code i; codes drawn as boxes keep
  // an empty glyph (their text is still there to be read back).
  std::vector<std::uint16_t> glyphs(256, 0);
  std::uint32_t hash = 2166136261u;
  for (std::size_t b = 1; b < 256; ++b) {
    if (used[b] && font.drawnAs(static_cast<std::uint8_t>(b)).empty()) glyphs[b] = font.glyphOf(static_cast<std::uint8_t>(b));
    hash = (hash ^ (used[b] ? 1u + static_cast<std::uint32_t>(b) : 0u)) * 16777619u;
  }
  std::string name = "/";
  for (int i = 0; i < 6; ++i, hash /= 26) name += static_cast<char>('A' + hash % 26);
  name += "+" + ttf.postScriptName();

  const std::size_t cidFont = newObject(), descriptor = newObject(), fontFile = newObject(), encoding = newObject(),
                    toUnicode = newObject();
  const double em = ttf.unitsPerEm();
  beginObject(type0);
  out += "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding ";
  ref(encoding);
  out += " /DescendantFonts [";
  ref(cidFont);
  out += "] /ToUnicode ";
  ref(toUnicode);
  out += " >>";
  endObject();
  beginObject(cidFont);
  out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
  ref(descriptor);
  out += " /W [0 255 " + numberText(font.advance() * 1000 / em) + "] /CIDToGIDMap /Identity >>";
  endObject();
  beginObject(descriptor);
  const auto& box = ttf.boundingBox();
  out += "<< /Type /FontDescriptor /FontName " + name + " /Flags 5 /FontBBox [";
  for (std::size_t i = 0; i < 4; ++i) {
    appendInt(out, static_cast<long long>(box[i] * 1000 / ttf.unitsPerEm()));
    out += i < 3 ? " " : "]";
  }
  out += " /ItalicAngle 0 /Ascent " + numberText(ttf.ascent() * 1000 / em) + " /Descent " +
         numberText(-ttf.descent() * 1000 / em) + " /CapHeight " + numberText(ttf.capHeight() * 1000 / em) +
         " /StemV 80 /FontFile2 ";
  ref(fontFile);
  out += " >>";
  endObject();
  std::vector<char32_t> characters(256, 0);
  for (std::size_t b = 1; b < 256; ++b) characters[b] = cp437ToUnicode(static_cast<std::uint8_t>(b));
  const std::string subset = ttf.subset(glyphs, characters);
  streamObject(fontFile, "/Length1 " + std::to_string(subset.size()), subset);
  streamObject(encoding,
               "/Type /CMap /CMapName /Korvale-CP437 "
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
               "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
               "/CMapName /Korvale-CP437 def\n/CMapType 1 def\n"
               "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
               "1 begincidrange\n<00> <FF> 0\nendcidrange\n"
               "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
  // Each code reads back as the character it shows.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  std::vector<unsigned> codes;
  for (unsigned b = 1; b < 256; ++b)
    if (used[b]) codes.push_back(b);
  for (std::size_t i = 0; i < codes.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, codes.size() - i);
    cmap += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) {
      const auto u = static_cast<unsigned>(cp437ToUnicode(static_cast<std::uint8_t>(codes[k]), true));
      cmap += "<" + hex4(codes[k]).substr(2) + "> <" + hex4(u) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  streamObject(toUnicode, "", cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
}

PrinterPdf::PrinterPdf(const PrintoutFont& font, double widthPt, double heightPt, PdfSink& sink)
    : state_(std::make_unique<State>(font, widthPt, heightPt, sink)) {
  State& s = *state_;
  const TrueTypeFont& ttf = font.font();
  const double em = ttf.unitsPerEm();
  // The font size that makes 80 columns fill the width between the margins.
  const double cellWidth = (widthPt - 2 * kMarginX) / kColumns;
  const double size = cellWidth * em / font.advance();
  const double ascent = ttf.ascent() * size / em;
  s.layout.lineUnits = ttf.ascent() + ttf.descent();
  s.layout.advance = font.advance();
  s.layout.longestGap = kLongestGapEm * em;
  const double lineHeight = s.layout.lineUnits * size / em;
  s.lines = std::max(1, static_cast<int>((heightPt - 2 * kMarginY) / lineHeight));

  for (int c = 0; c < kColumns; ++c) {
    std::string at = "1 0 0 1 ";
    appendNumber(at, kMarginX + c * cellWidth);
    s.layout.columnAt.push_back(at + " ");
  }
  for (int r = 0; r < s.lines; ++r) {
    std::string at;
    appendNumber(at, heightPt - (kMarginY + r * lineHeight + ascent) + kTextRaise * lineHeight);
    s.layout.rowAt.push_back(at + " Tm (");
  }
  s.textBegin = "BT\n/F1 " + numberText(size) + " Tf\n";
  // Boxes are drawn in font units from the baseline of the first row.
  s.pathBegin = "\nq " + numberText(size / em, 8) + " 0 0 " + numberText(size / em, 8) + " " + numberText(kMarginX) + " " +
                numberText(heightPt - kMarginY - ascent) + " cm\n";
  s.pageEnd = " /MediaBox [0 0 " + numberText(widthPt) + " " + numberText(heightPt) + "] /Resources ";

  s.out += "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  s.catalog = s.newObject();
  s.tree = s.newObject();
  s.info = s.newObject();
  s.resources = s.newObject();
  appendInt(s.pageEnd, static_cast<long long>(s.resources));
  s.pageEnd += " 0 R /Contents ";
}

PrinterPdf::~PrinterPdf() = default;

int PrinterPdf::linesPerPage() const { return state_->lines; }

void PrinterPdf::addJob(std::string_view job) {
  if (state_->finished) throw std::logic_error("PDF already finished");
  state_->layOut(job);
}

void PrinterPdf::finish() {
  State& s = *state_;
  if (s.finished) return;
  s.finished = true;
  if (s.pageObjects.empty()) s.writePage(nullptr);  // a PDF holds at least one page
  s.stopWriter(false);
  if (s.failure) std::rethrow_exception(s.failure);
  const std::size_t type0 = s.newObject();
  s.writeFont(type0);
  s.beginObject(s.resources);
  s.out += "<< /Font << /F1 ";
  s.ref(type0);
  s.out += " >> >>";
  s.endObject();
  s.beginObject(s.tree);
  s.out += "<< /Type /Pages /Kids [";
  for (std::size_t n : s.pageObjects) {
    s.ref(n);
    s.out += ' ';
    if (s.out.size() >= kFlushAt) s.flush();
  }
  s.out += "] /Count ";
  appendInt(s.out, static_cast<long long>(s.pageObjects.size()));
  s.out += " >>";
  s.endObject();
  s.beginObject(s.catalog);
  s.out += "<< /Type /Catalog /Pages ";
  s.ref(s.tree);
  s.out += " >>";
  s.endObject();
  s.beginObject(s.info);
  s.out += "<< /Title (korvale printout) /Creator (korvale) /Producer (korvale) >>";
  s.endObject();

  s.offsets.resize(s.objectCount, 0);
  const std::uint64_t xref = s.written + s.out.size();
  s.out += "xref\n0 ";
  appendInt(s.out, static_cast<long long>(s.offsets.size()));
  s.out += "\n0000000000 65535 f \n";
  for (std::size_t i = 1; i < s.offsets.size(); ++i) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, s.offsets[i]).ptr;
    s.out.append(10 - static_cast<std::size_t>(end - digits), '0');
    s.out.append(digits, static_cast<std::size_t>(end - digits));
    s.out += " 00000 n \n";
    if (s.out.size() >= kFlushAt) s.flush();
  }
  s.out += "trailer\n<< /Size ";
  appendInt(s.out, static_cast<long long>(s.offsets.size()));
  s.out += " /Root ";
  s.ref(s.catalog);
  s.out += " /Info ";
  s.ref(s.info);
  s.out += " >>\nstartxref\n";
  appendInt(s.out, static_cast<long long>(xref));
  s.out += "\n%%EOF\n";
  s.flush();
}

}  // namespace korvale::pdf
