#pragma once
// The TrueType font of the PDF printouts: read from its file, measured, and
// cut down to the glyphs a document uses.
//
// Written by hand on purpose: the printouts need only a handful of tables
// (cmap, metrics, glyf/loca) and a subset of at most 256 glyphs, and no
// library in Debian subsets TrueType fonts and also builds for Windows with
// mingw-w64 (FreeType reads fonts but does not write them; cairo and
// HarfBuzz's subsetter have no mingw packages). The code is plain C++ so that
// both hosts share it.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvale::pdf {

// A font file that cannot be used; the message says why.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An axis-aligned rectangle in font units, y upwards.
struct FontRect {
  std::int32_t x0, y0, x1, y1;
};

class TrueTypeFont {
 public:
  // Parses the font file (a single TrueType font, not a collection).
  // Throws FontError when it is not one or is damaged.
  explicit TrueTypeFont(std::string file);

  std::uint16_t unitsPerEm() const { return unitsPerEm_; }
  std::int32_t ascent() const { return ascent_; }    // above the baseline, font units
  std::int32_t descent() const { return descent_; }  // below the baseline, positive
  std::int32_t capHeight() const { return capHeight_; }
  const std::array<std::int16_t, 4>& boundingBox() const { return bbox_; }
  const std::string& postScriptName() const { return postScriptName_; }
  bool fixedPitch() const { return fixedPitch_; }

  // The glyph of a Unicode character, 0 when the font has none.
  std::uint16_t glyphOf(char32_t c) const;
  std::uint16_t advanceOf(std::uint16_t glyph) const;

  // The outline of a glyph as rectangles, when it is made only of straight
  // horizontal and vertical edges (box-drawing and block characters are);
  // false otherwise. An empty glyph gives true and no rectangles.
  bool rectangles(std::uint16_t glyph, std::vector<FontRect>& out) const;

  // A font file holding glyph `glyphs[i]` of this font as glyph i (glyph 0
  // should be this font's glyph 0, the missing-glyph box), with the glyphs
  // their composite outlines need added after them. A glyph listed as 0
  // beyond index 0 is left empty (its advance stays). Its cmap maps code i
  // to glyph i, and `characters[i]` (when given) to glyph i.
  std::string subset(const std::vector<std::uint16_t>& glyphs, const std::vector<char32_t>& characters = {}) const;
  // The glyphs of the subset of `glyphs`, in its order: those asked for,
  // then the parts of their composite outlines (and of those parts) that
  // are not among them, each once. Throws FontError for a glyph number
  // past the font's.
  std::vector<std::uint16_t> withComponents(const std::vector<std::uint16_t>& glyphs) const;

 private:
  struct Table {
    std::uint32_t offset = 0, length = 0;
  };
  Table table(const char* tag) const;
  std::string_view tableBytes(const char* tag) const;
  std::string_view glyphData(std::uint16_t glyph) const;
  void readCmap();
  void readName();
  // Calls visit(offset of the glyph number in `data`, glyph number) for
  // each part of a composite outline; nothing for a simple one.
  template <typename Visit>
  void forEachComponent(std::string_view data, Visit visit) const;
  // The glyf, loca and hmtx tables of the subset glyphs (from withComponents),
  // composite outlines naming their parts by their new numbers.
  struct GlyphTables {
    std::string glyf, loca, hmtx;
  };
  GlyphTables glyphTables(const std::vector<std::uint16_t>& glyphs) const;
  bool outline(std::uint16_t glyph, int depth, std::int32_t dx, std::int32_t dy,
               std::vector<std::vector<std::array<std::int32_t, 2>>>& contours) const;

  std::string file_;
  std::vector<std::pair<std::string, Table>> tables_;
  std::uint16_t unitsPerEm_ = 0, glyphCount_ = 0, metricCount_ = 0;
  bool longLoca_ = false, fixedPitch_ = false;
  std::int32_t ascent_ = 0, descent_ = 0, capHeight_ = 0;
  std::array<std::int16_t, 4> bbox_{};
  std::string postScriptName_;
  // Unicode to glyph, from the font's cmap: segments of format 4 or 12.
  struct Segment {
    char32_t first, last;
    std::int64_t delta;      // glyph = code + delta (format 4: mod 65536), when glyphsAt is 0
    std::uint32_t glyphsAt;  // else the offset of the glyph id of `first` in the file
  };
  std::vector<Segment> segments_;
  bool format12_ = false;
};

// The steps of writing a font file (the sfnt container of TrueType).
namespace sfnt {

// What the 32-bit sum of a whole font file is, head's checkSumAdjustment
// included.
constexpr std::uint32_t kWholeFileSum = 0xB1B0AFBA;

struct Table {
  std::string tag;  // four characters
  std::string bytes;
};

// The sum of a table as 32-bit big-endian words, the last one padded with zeros.
std::uint32_t checksum(std::string_view bytes);

// A cmap of two subtables: (1, 0) format 0, byte i to glyph byteGlyphs[i]
// (0 past its end); (3, 1) format 4, each character of the basic plane in
// `unicode` to its glyph (the first one given for a character), one segment
// each.
std::string subsetCmap(const std::vector<std::uint16_t>& byteGlyphs,
                       std::vector<std::pair<char32_t, std::uint16_t>> unicode);

// The font file of `tables`: the table directory in tag order with each
// table's checksum, the tables on 4-byte bounds, and head's
// checkSumAdjustment (which must be zero in `tables`) set so that the whole
// file sums to kWholeFileSum.
std::string fontFile(std::vector<Table> tables);

}  // namespace sfnt
}  // namespace korvale::pdf
