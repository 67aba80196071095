#include "pdf/truetype.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvale::pdf {
namespace {

[[noreturn]] void damaged(const std::string& what) { throw FontError("the font file is damaged (" + what + ")"); }

// The bounds check behind u16, s16 and u32: code that walks a table may compute a position from
// numbers in the file and leave the range check to this.
std::uint8_t byteAt(std::string_view b, std::size_t at) {
  if (at >= b.size()) damaged("a table ends early");
  return static_cast<std::uint8_t>(b[at]);
}
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((byteAt(b, at) << 8) | byteAt(b, at + 1));
}
std::int16_t s16(std::string_view b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
std::uint32_t u32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
// Overwrites two bytes in place and does not grow the string, unlike put16, which appends. It
// patches copied tables, whose length comes from the font, hence the check.
void set16(std::string& out, std::size_t at, std::uint32_t v) {
  if (at + 2 > out.size()) damaged("a table is too short");
  out[at] = static_cast<char>((v >> 8) & 0xFF);
  out[at + 1] = static_cast<char>(v & 0xFF);
}
void set32(std::string& out, std::size_t at, std::uint32_t v) {
  set16(out, at, v >> 16);
  set16(out, at + 2, v & 0xFFFF);
}

// Flags of a composite glyph's component.
constexpr std::uint16_t kArgsAreWords = 0x0001, kArgsAreOffsets = 0x0002, kScale = 0x0008,
                        kMoreComponents = 0x0020, kXyScale = 0x0040, kTwoByTwo = 0x0080;

// Size of what follows a component's flags and glyph number, which are 4 bytes that the callers
// add themselves. Word arguments with a single scale give 4 + 2 = 6, so the next component starts
// 10 bytes on.
std::size_t componentArgumentBytes(std::uint16_t flags) {
  std::size_t n = (flags & kArgsAreWords) ? 4 : 2;
  if (flags & kScale) n += 2;
  if (flags & kXyScale) n += 4;
  if (flags & kTwoByTwo) n += 8;
  return n;
}

using Contour = std::vector<std::array<std::int32_t, 2>>;

// Glyph coordinates are 16-bit; composite offsets (8 levels deep at most)
// can move them further. Beyond this an outline is not one of a real font,
// and every sum and difference of coordinates stays far inside 32 bits.
constexpr std::int64_t kLargestCoordinate = 1 << 20;

// The region inside straight horizontal and vertical contours (non-zero
// winding) as rectangles: horizontal slabs between the contours' distinct
// heights, each slab's spans joined with the same spans of the slab below.
bool rectilinearRegion(const std::vector<Contour>& contours, std::vector<FontRect>& out) {
  // A vertical edge; direction is 1 when the contour runs up along it and -1 when it runs down.
  struct Edge {
    std::int32_t x, low, high, direction;
  };
  std::vector<Edge> edges;
  std::vector<std::int32_t> heights;
  for (const Contour& c : contours) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      const auto& a = c[i];
      // The modulo joins the last point to the first, closing the contour.
      const auto& b = c[(i + 1) % c.size()];
      if (a[0] != b[0] && a[1] != b[1]) return false;  // a slanted edge
      // Horizontal edges are not stored: they matter only through the heights, which cut the
      // slabs.
      if (a[0] == b[0] && a[1] != b[1])
        edges.push_back({a[0], std::min(a[1], b[1]), std::max(a[1], b[1]), b[1] > a[1] ? 1 : -1});
      heights.push_back(a[1]);
    }
  }
  // With the distinct heights in order, no vertical edge can end inside a slab; it either spans
  // the slab or misses it, which the test on low and high below relies on.
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  std::vector<FontRect> open;  // spans of the slab below, still growing
  for (std::size_t h = 0; h + 1 < heights.size(); ++h) {
    const std::int32_t low = heights[h], high = heights[h + 1];
    std::vector<std::pair<std::int32_t, std::int32_t>> crossings;  // x, direction
    for (const Edge& e : edges)
      if (e.low <= low && e.high >= high) crossings.push_back({e.x, e.direction});
    std::sort(crossings.begin(), crossings.end());
    std::vector<FontRect> spans;
    // Walking left to right, a span opens when the winding leaves 0 and closes when it returns to
    // 0. Crossings at 0 (+1) and 600 (-1) give the span 0 to 600. An inner contour of the opposite
    // direction brings the sum back to 0 and so leaves a hole, while one of the same direction
    // changes nothing.
    int winding = 0;
    for (const auto& [x, direction] : crossings) {
      const int before = winding;
      winding += direction;
      if (before == 0 && winding != 0) spans.push_back({x, low, x, high});
      if (before != 0 && winding == 0) spans.back().x1 = x;
    }
    std::vector<FontRect> next;
    for (FontRect& span : spans) {
      if (span.x1 <= span.x0) continue;
      // A span grows the rectangle below it only when both sides match exactly and that rectangle
      // ends at this slab's floor. Spans 40 to 60 in the slabs 0 to 100 and 100 to 200 become one
      // rectangle 40, 0, 60, 200.
      auto same = std::find_if(open.begin(), open.end(), [&](const FontRect& r) {
        return r.x0 == span.x0 && r.x1 == span.x1 && r.y1 == low;
      });
      if (same != open.end()) {
        same->y1 = high;
        next.push_back(*same);
        // Zero width marks the rectangle as continued in next, so the loop below outputs just
        // those that ended at this slab's floor.
        same->x1 = same->x0;  // taken
      } else {
        next.push_back(span);
      }
    }
    for (const FontRect& r : open)
      if (r.x1 > r.x0) out.push_back(r);
    open = std::move(next);
  }
  // What is still open here reaches the topmost height and has not been output yet.
  for (const FontRect& r : open) out.push_back(r);
  return true;
}

}  // namespace

// The parameter has been moved from once the body runs, so everything below views file_. Later
// reads depend on the checks made here.
TrueTypeFont::TrueTypeFont(std::string file) : file_(std::move(file)) {
  const std::string_view f(file_);
  if (f.size() < 12) throw FontError("the file is not a TrueType font");
  const std::uint32_t version = u32(f, 0);
  if (version != 0x00010000 && version != 0x74727565 /* true */)
    throw FontError(version == 0x4F54544F /* OTTO */ ? "the font has PostScript outlines, not TrueType ones"
                    : version == 0x74746366 /* ttcf */ ? "the file is a font collection, not a single font"
                                                       : "the file is not a TrueType font");
  const std::uint16_t count = u16(f, 4);
  for (std::uint16_t i = 0; i < count; ++i) {
    // Directory entries are 16 bytes each after a 12-byte header: tag, checksum, offset and
    // length. The checksum is not read.
    const std::size_t at = 12 + 16u * i;
    Table t{u32(f, at + 8), u32(f, at + 12)};
    // Subtracting instead of adding keeps a huge offset plus length from wrapping round. After
    // this check tableBytes can cut out any listed table without leaving the file.
    if (t.offset > f.size() || t.length > f.size() - t.offset) damaged("a table lies outside the file");
    tables_.emplace_back(std::string(f.substr(at, 4)), t);
  }
  // A table that is absent and one of zero length look the same here, since table() returns a zero
  // length for an unknown tag.
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
    if (table(tag).length == 0) throw FontError(std::string("the font has no ") + tag + " table");

  const std::string_view head = tableBytes("head");
  unitsPerEm_ = u16(head, 18);
  if (unitsPerEm_ < 16) damaged("units per em");
  for (std::size_t i = 0; i < 4; ++i) bbox_[i] = s16(head, 36 + 2 * i);
  longLoca_ = s16(head, 50) != 0;
  const std::string_view hhea = tableBytes("hhea");
  ascent_ = s16(hhea, 4);
  // The file stores the depth below the baseline as a negative number: -200 becomes 200.
  descent_ = -s16(hhea, 6);
  // The number of full entries (advance and left side bearing) in hmtx. It must be at least 1,
  // because advanceOf falls back to the last entry.
  metricCount_ = u16(hhea, 34);
  glyphCount_ = u16(tableBytes("maxp"), 4);
  if (metricCount_ == 0 || metricCount_ > glyphCount_ || tableBytes("hmtx").size() < 4u * metricCount_)
    damaged("metrics");
  // There is one location more than there are glyphs, as a glyph ends where the next one begins;
  // glyphData reads both.
  if (tableBytes("loca").size() < (longLoca_ ? 4u : 2u) * (glyphCount_ + 1u)) damaged("glyph locations");
  // The capital height stands in the OS/2 table from its version 2 on; with an older or missing
  // table, or a value of 0 or less, the ascent takes its place.
  capHeight_ = ascent_;
  if (const std::string_view os2 = tableBytes("OS/2"); os2.size() >= 90 && u16(os2, 0) >= 2 && s16(os2, 88) > 0)
    capHeight_ = s16(os2, 88);
  if (const std::string_view post = tableBytes("post"); post.size() >= 16) fixedPitch_ = u32(post, 12) != 0;
  readCmap();
  readName();
}

TrueTypeFont::Table TrueTypeFont::table(const char* tag) const {
  for (const auto& [name, t] : tables_)
    if (name == tag) return t;
  return {};
}

// The view points into file_ and copies nothing. An absent table gives an empty view, which
// callers test for with the optional tables.
std::string_view TrueTypeFont::tableBytes(const char* tag) const {
  const Table t = table(tag);
  return std::string_view(file_).substr(t.offset, t.length);
}

void TrueTypeFont::readCmap() {
  const Table cmap = table("cmap");
  const std::string_view f(file_);
  const std::uint16_t count = u16(f, cmap.offset + 2);
  // The best subtable: full Unicode (format 12), else the basic plane (format 4).
  std::uint32_t best = 0;
  int bestRank = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = cmap.offset + 4 + 8u * i;
    const std::uint16_t platform = u16(f, at), encoding = u16(f, at + 2);
    const std::uint32_t sub = cmap.offset + u32(f, at + 4);
    const std::uint16_t format = u16(f, sub);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
    if (rank > bestRank) best = sub, bestRank = rank;
  }
  if (bestRank == 0) throw FontError("the font maps no Unicode characters");
  if (bestRank == 2) {
    format12_ = true;
    const std::uint32_t groups = u32(f, best + 12);
    if (groups > (f.size() - best) / 12) damaged("cmap");
    for (std::uint32_t g = 0; g < groups; ++g) {
      const std::size_t at = best + 16 + 12u * g;
      const std::uint32_t first = u32(f, at), last = u32(f, at + 4), glyph = u32(f, at + 8);
      // Any 32-bit values: the difference is taken in 64 bits (a glyph
      // number past the font's is no glyph, as glyphOf checks).
      segments_.push_back({first, last, static_cast<std::int64_t>(glyph) - static_cast<std::int64_t>(first), 0});
    }
    return;
  }
  const std::uint16_t segCount = u16(f, best + 6) / 2;
  const std::size_t ends = best + 14, starts = ends + 2u * segCount + 2, deltas = starts + 2u * segCount,
                    ranges = deltas + 2u * segCount;
  for (std::uint16_t s = 0; s < segCount; ++s) {
    const std::uint16_t first = u16(f, starts + 2u * s), last = u16(f, ends + 2u * s);
    const std::uint16_t range = u16(f, ranges + 2u * s);
    segments_.push_back({first, last, s16(f, deltas + 2u * s),
                         range == 0 ? 0u : static_cast<std::uint32_t>(ranges + 2u * s + range)});
  }
}

// Takes the first non-empty PostScript name (id 6) of the Macintosh or Windows platform. A font
// without a name table ends up with the fallback name.
void TrueTypeFont::readName() {
  const std::string_view name = tableBytes("name");
  std::string found;
  if (name.size() >= 6) {
    const std::uint16_t count = u16(name, 2), strings = u16(name, 4);
    for (std::uint16_t i = 0; i < count && found.empty(); ++i) {
      const std::size_t at = 6 + 12u * i;
      const std::uint16_t platform = u16(name, at), id = u16(name, at + 6);
      const std::uint16_t length = u16(name, at + 8), offset = u16(name, at + 10);
      if (id != 6 || (platform != 1 && platform != 3)) continue;
      // Windows names are UTF-16 with the high byte first, so the loop starts at index 1 and takes
      // each second byte: 00 4D 00 6F gives "Mo". Macintosh names have one byte a character.
      const std::size_t step = platform == 3 ? 2 : 1;
      for (std::size_t k = step - 1; k < length; k += step) found += static_cast<char>(byteAt(name, strings + offset + k));
    }
  }
  // A PDF name of plain letters and digits.
  std::string clean;
  // Hyphen and underscore stay as well; dropping the rest means the name needs no escaping in a
  // PDF.
  for (char c : found)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') clean += c;
  postScriptName_ = clean.empty() ? "KorvaleMono" : clean.substr(0, 60);
}

std::uint16_t TrueTypeFont::glyphOf(char32_t c) const {
  for (const Segment& s : segments_) {
    if (c < s.first || c > s.last) continue;
    std::uint32_t glyph = 0;
    if (format12_) {
      const std::int64_t g = static_cast<std::int64_t>(c) + s.delta;
      return g > 0 && g < glyphCount_ ? static_cast<std::uint16_t>(g) : 0;
    } else if (s.glyphsAt == 0) {
      glyph = static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + s.delta) & 0xFFFF;
    } else {
      const std::size_t at = s.glyphsAt + 2u * (c - s.first);
      if (at + 2 > file_.size()) return 0;
      glyph = u16(file_, at);
      if (glyph != 0) glyph = static_cast<std::uint32_t>(static_cast<std::int64_t>(glyph) + s.delta) & 0xFFFF;
    }
    return glyph < glyphCount_ ? static_cast<std::uint16_t>(glyph) : 0;
  }
  return 0;
}

// Glyphs past the last full entry share its advance. A monospaced font may thus store a single
// entry, which then serves all its glyphs.
std::uint16_t TrueTypeFont::advanceOf(std::uint16_t glyph) const {
  const std::uint16_t entry = glyph < metricCount_ ? glyph : static_cast<std::uint16_t>(metricCount_ - 1);
  return u16(tableBytes("hmtx"), 4u * entry);
}

std::string_view TrueTypeFont::glyphData(std::uint16_t glyph) const {
  if (glyph >= glyphCount_) return {};
  const std::string_view loca = tableBytes("loca");
  // The short form of loca stores half of each offset, hence the doubling. Equal begin and end
  // mean a glyph without an outline, such as a blank.
  const std::uint32_t begin = longLoca_ ? u32(loca, 4u * glyph) : 2u * u16(loca, 2u * glyph);
  const std::uint32_t end = longLoca_ ? u32(loca, 4u * glyph + 4) : 2u * u16(loca, 2u * glyph + 2);
  const std::string_view glyf = tableBytes("glyf");
  if (end < begin || end > glyf.size()) damaged("glyph outlines");
  return glyf.substr(begin, end - begin);
}

bool TrueTypeFont::outline(std::uint16_t glyph, int depth, std::int32_t dx, std::int32_t dy,
                           std::vector<Contour>& contours) const {
  const std::string_view g = glyphData(glyph);
  if (g.size() < 10) return true;  // an empty glyph
  const std::int16_t contourCount = s16(g, 0);
  if (contourCount < 0) {
    if (depth > 8) return false;
    std::size_t at = 10;
    for (;;) {
      const std::uint16_t flags = u16(g, at), component = u16(g, at + 2);
      if (!(flags & kArgsAreOffsets) || (flags & (kScale | kXyScale | kTwoByTwo))) return false;
      const std::int32_t x = (flags & kArgsAreWords) ? s16(g, at + 4) : static_cast<std::int8_t>(byteAt(g, at + 4));
      const std::int32_t y = (flags & kArgsAreWords) ? s16(g, at + 6) : static_cast<std::int8_t>(byteAt(g, at + 5));
      if (!outline(component, depth + 1, dx + x, dy + y, contours)) return false;
      if (!(flags & kMoreComponents)) return true;
      at += 4 + componentArgumentBytes(flags);
    }
  }
  const auto n = static_cast<std::size_t>(contourCount);
  std::vector<std::uint16_t> ends(n);
  for (std::size_t i = 0; i < n; ++i) ends[i] = u16(g, 10 + 2 * i);
  const std::size_t points = n == 0 ? 0 : ends.back() + 1u;
  std::size_t at = 10 + 2 * n;
  at += 2u + u16(g, at);  // instructions
  std::vector<std::uint8_t> flags;
  while (flags.size() < points) {
    const std::uint8_t flag = byteAt(g, at++);
    if (!(flag & 1)) return false;  // a curve
    flags.push_back(flag);
    if (flag & 8)
      for (std::uint8_t repeat = byteAt(g, at++); repeat > 0 && flags.size() < points; --repeat) flags.push_back(flag);
  }
  std::vector<std::array<std::int32_t, 2>> xy(points);
  for (int axis = 0; axis < 2; ++axis) {
    const std::uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
    // Summed in 64 bits: 65,535 points of 32,767 units each overflow 32.
    // An outline that leaves the font's coordinate range is no box glyph.
    std::int64_t value = axis == 0 ? dx : dy;
    for (std::size_t p = 0; p < points; ++p) {
      if (flags[p] & shortBit) {
        const std::int32_t d = byteAt(g, at++);
        value += (flags[p] & sameBit) ? d : -d;
      } else if (!(flags[p] & sameBit)) {
        value += s16(g, at);
        at += 2;
      }
      if (value < -kLargestCoordinate || value > kLargestCoordinate) return false;
      xy[p][static_cast<std::size_t>(axis)] = static_cast<std::int32_t>(value);
    }
  }
  std::size_t first = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (ends[i] < first || ends[i] >= points) damaged("glyph contours");
    contours.emplace_back(xy.begin() + static_cast<std::ptrdiff_t>(first), xy.begin() + ends[i] + 1);
    first = ends[i] + 1u;
  }
  return true;
}

bool TrueTypeFont::rectangles(std::uint16_t glyph, std::vector<FontRect>& out) const {
  std::vector<Contour> contours;
  if (!outline(glyph, 0, 0, 0, contours)) return false;
  // Box characters have a few dozen points; a glyph of many more is not
  // one (and would take long to cut up).
  std::size_t points = 0;
  for (const Contour& c : contours) points += c.size();
  if (points > 400) return false;
  // The region cut into horizontal slabs and into vertical ones: together
  // they hold the longest bars (a crossing is one whole vertical and one
  // whole horizontal bar), and the pieces inside those are left out, so
  // that the bars of neighbouring cells can be joined.
  std::vector<FontRect> across, down;
  if (!rectilinearRegion(contours, across)) return false;
  // Swapping the axes lets the same function cut vertical slabs; the result is swapped back below.
  for (Contour& c : contours)
    for (auto& point : c) std::swap(point[0], point[1]);
  if (!rectilinearRegion(contours, down)) return false;
  for (FontRect& r : down) r = {r.y0, r.x0, r.y1, r.x1};
  across.insert(across.end(), down.begin(), down.end());
  auto area = [](const FontRect& r) { return std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0); };
  // Largest first, so a piece is met after the bars that may contain it. In a plus sign with bars
  // 20 wide and 100 long, the two full bars (area 2000) are kept and the four stubs (area 800)
  // fall inside them. A plain block comes out of both cuts and is kept once.
  std::stable_sort(across.begin(), across.end(), [&](const FontRect& a, const FontRect& b) { return area(a) > area(b); });
  for (const FontRect& r : across) {
    const bool inside = std::any_of(out.begin(), out.end(), [&](const FontRect& o) {
      return o.x0 <= r.x0 && o.y0 <= r.y0 && o.x1 >= r.x1 && o.y1 >= r.y1;
    });
    if (!inside) out.push_back(r);
  }
  return true;
}

template <typename Visit>
void TrueTypeFont::forEachComponent(std::string_view data, Visit visit) const {
  if (data.size() < 10 || s16(data, 0) >= 0) return;  // empty, or a simple glyph
  for (std::size_t at = 10;;) {
    const std::uint16_t flags = u16(data, at), component = u16(data, at + 2);
    if (component >= glyphCount_) damaged("a composite glyph");
    visit(at + 2, component);
    if (!(flags & kMoreComponents)) return;
    at += 4 + componentArgumentBytes(flags);
  }
}

std::vector<std::uint16_t> TrueTypeFont::withComponents(const std::vector<std::uint16_t>& wanted) const {
  std::vector<std::uint16_t> glyphs = wanted;
  if (glyphs.empty()) glyphs.push_back(0);
  std::vector<bool> listed(glyphCount_, false);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i] >= glyphCount_) damaged("a glyph number");
    if (i == 0 || glyphs[i] != 0) listed[glyphs[i]] = true;
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0 && glyphs[i] == 0) continue;  // left empty
    forEachComponent(glyphData(glyphs[i]), [&](std::size_t, std::uint16_t component) {
      if (listed[component]) return;
      if (glyphs.size() >= 0xFFFF) damaged("too many glyphs");
      listed[component] = true;
      glyphs.push_back(component);
    });
  }
  return glyphs;
}

TrueTypeFont::GlyphTables TrueTypeFont::glyphTables(const std::vector<std::uint16_t>& glyphs) const {
  // The new number of each old glyph that composite outlines name: its
  // first place in the list (glyph 0 at place 0 only).
  std::vector<std::int32_t> renumbered(glyphCount_, -1);
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if ((i == 0 || glyphs[i] != 0) && renumbered[glyphs[i]] < 0) renumbered[glyphs[i]] = static_cast<std::int32_t>(i);
  GlyphTables t;
  const std::string_view metrics = tableBytes("hmtx");
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    put32(t.loca, static_cast<std::uint32_t>(t.glyf.size()));
    const std::uint16_t old = glyphs[i];
    put16(t.hmtx, advanceOf(old));
    put16(t.hmtx, static_cast<std::uint16_t>(old < metricCount_ ? s16(metrics, 4u * old + 2)
                                                                  : s16(metrics, 4u * metricCount_ + 2u * (old - metricCount_))));
    if (i > 0 && old == 0) continue;  // an empty glyph
    std::string data(glyphData(old));
    forEachComponent(data, [&](std::size_t at, std::uint16_t component) {
      if (renumbered[component] < 0) damaged("a composite glyph's part is not in the subset");
      set16(data, at, static_cast<std::uint32_t>(renumbered[component]));
    });
    t.glyf += data;
    while (t.glyf.size() % 4) t.glyf += '\0';
  }
  put32(t.loca, static_cast<std::uint32_t>(t.glyf.size()));
  return t;
}

std::string TrueTypeFont::subset(const std::vector<std::uint16_t>& wanted,
                                 const std::vector<char32_t>& characters) const {
  const std::vector<std::uint16_t> glyphs = withComponents(wanted);
  GlyphTables outlines = glyphTables(glyphs);
  const auto count = static_cast<std::uint32_t>(glyphs.size());

  std::string head(tableBytes("head")), hhea(tableBytes("hhea")), maxp(tableBytes("maxp"));
  set32(head, 8, 0);   // checkSumAdjustment, set with the whole file
  set16(head, 50, 1);  // long glyph locations
  set16(hhea, 34, count);
  set16(maxp, 4, count);
  // The post table without glyph names.
  std::string post(32, '\0');
  if (const std::string_view old = tableBytes("post"); old.size() >= 32) post.assign(old.substr(0, 32));
  set32(post, 0, 0x00030000);
  set32(post, 12, fixedPitch_ ? 1 : 0);

  // The cmap, for viewers that look for one: code i is glyph i, and each
  // character given is its glyph.
  std::vector<std::uint16_t> byteGlyphs(std::min<std::size_t>(glyphs.size(), 256));
  for (std::size_t i = 0; i < byteGlyphs.size(); ++i)
    byteGlyphs[i] = i == 0 || glyphs[i] != 0 ? static_cast<std::uint16_t>(i) : 0;
  std::vector<std::pair<char32_t, std::uint16_t>> unicode;
  for (std::size_t i = 1; i < characters.size() && i < wanted.size(); ++i)
    if (wanted[i] != 0) unicode.emplace_back(characters[i], static_cast<std::uint16_t>(i));

  std::vector<sfnt::Table> tables = {
      {"cmap", sfnt::subsetCmap(byteGlyphs, unicode)}, {"glyf", std::move(outlines.glyf)},
      {"head", std::move(head)}, {"hhea", std::move(hhea)}, {"hmtx", std::move(outlines.hmtx)},
      {"loca", std::move(outlines.loca)}, {"maxp", std::move(maxp)}, {"post", std::move(post)},
  };
  for (const char* tag : {"OS/2", "cvt ", "fpgm", "prep"})
    if (const std::string_view t = tableBytes(tag); !t.empty()) tables.push_back({tag, std::string(t)});
  return sfnt::fontFile(std::move(tables));
}

namespace sfnt {

// Sums the bytes as big-endian 32-bit words, wrapping at 2^32. A short last word is filled with
// zeros, so a table has the same sum with or without its padding: 00 00 00 01 02 gives 1 +
// 0x02000000 = 0x02000001.
std::uint32_t checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < bytes.size() ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

std::string subsetCmap(const std::vector<std::uint16_t>& byteGlyphs,
                       std::vector<std::pair<char32_t, std::uint16_t>> unicode) {
  // Only the basic plane, without the last code (0xFFFF ends format 4);
  // one segment a character, the first glyph of a character kept.
  unicode.erase(std::remove_if(unicode.begin(), unicode.end(),
                               [](const auto& u) { return u.first == 0 || u.first >= 0xFFFF; }),
                unicode.end());
  std::stable_sort(unicode.begin(), unicode.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  unicode.erase(std::unique(unicode.begin(), unicode.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                unicode.end());
  const auto segments = static_cast<std::uint32_t>(unicode.size() + 1);
  std::uint32_t segPower = 1, segLog = 0;
  while (segPower * 2 <= segments) segPower *= 2, ++segLog;
  std::string cmap;
  // Two subtables: (1, 0) format 0, (3, 1) format 4.
  for (std::uint32_t v : {0u, 2u, 1u, 0u}) put16(cmap, v);
  put32(cmap, 20);
  put16(cmap, 3);
  put16(cmap, 1);
  put32(cmap, 20 + 262);
  for (std::uint32_t v : {0u, 262u, 0u}) put16(cmap, v);
  for (std::size_t i = 0; i < 256; ++i) cmap += static_cast<char>(i < byteGlyphs.size() ? byteGlyphs[i] & 0xFF : 0);
  put16(cmap, 4);
  put16(cmap, 16 + 8 * segments);
  put16(cmap, 0);
  put16(cmap, segments * 2);
  put16(cmap, segPower * 2);
  put16(cmap, segLog);
  put16(cmap, segments * 2 - segPower * 2);
  for (const auto& [c, glyph] : unicode) put16(cmap, static_cast<std::uint32_t>(c));  // ends
  put16(cmap, 0xFFFF);
  put16(cmap, 0);  // reserved
  for (const auto& [c, glyph] : unicode) put16(cmap, static_cast<std::uint32_t>(c));  // starts
  put16(cmap, 0xFFFF);
  for (const auto& [c, glyph] : unicode) put16(cmap, (glyph - static_cast<std::uint32_t>(c)) & 0xFFFF);
  put16(cmap, 1);
  for (std::uint32_t i = 0; i < segments; ++i) put16(cmap, 0);  // no range offsets
  return cmap;
}

std::string fontFile(std::vector<Table> tables) {
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
  std::string font;
  const auto count = static_cast<std::uint32_t>(tables.size());
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  put32(font, 0x00010000);
  put16(font, count);
  put16(font, power * 16);
  put16(font, log2);
  put16(font, count * 16 - power * 16);
  std::uint32_t offset = 12 + 16 * count;
  std::size_t headAt = 0;
  for (const Table& t : tables) {
    if (t.tag.size() != 4) damaged("a table tag");
    font += t.tag;
    put32(font, checksum(t.bytes));
    put32(font, offset);
    put32(font, static_cast<std::uint32_t>(t.bytes.size()));
    if (t.tag == "head") headAt = offset;
    offset += static_cast<std::uint32_t>((t.bytes.size() + 3) / 4 * 4);
  }
  for (const Table& t : tables) {
    font += t.bytes;
    while (font.size() % 4) font += '\0';
  }
  // head's checkSumAdjustment (zero so far) makes the whole file's sum the
  // number the format fixes.
  if (headAt != 0) set32(font, headAt + 8, kWholeFileSum - checksum(font));
  return font;
}

}  // namespace sfnt
}  // namespace korvale::pdf
