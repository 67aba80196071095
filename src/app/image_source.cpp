/*
 * Converts between screen images and their editable text, one function for each direction. Reading
 * runs a small state machine over the lines, gathers padded character rows, attribute rows and a
 * legend, and interleaves them into byte pairs only once the whole source is read. Writing walks
 * the byte pairs once, giving out legend letters as new attributes turn up, and puts the legend
 * first because the reader needs a letter defined before a row uses it.
 */
#include "app/image_source.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_screen.h"

namespace korvale {
namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

std::string screenBytesFromSource(const std::string& source) {
  std::istringstream in(source);
  std::string line;
  std::map<char, std::uint8_t> legend;
  char firstLegend = 0;
  std::vector<std::string> textRows, attrRows;
  enum { Header, Text, Attributes } section = Header;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error("line " + std::to_string(lineNo) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (section == Header) {
      std::string t = trimRight(line);
      if (t.empty() || t[0] == '#') continue;
      if (t == "text") { section = Text; continue; }
      if (t == "attributes") { section = Attributes; continue; }
      std::istringstream words(t);
      std::string kw, letter, hex;
      words >> kw >> letter >> hex;
      if (kw != "attr" || letter.size() != 1 || hex.empty()) fail("expected: attr LETTER HEX, text or attributes");
      legend[letter[0]] = static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16));
      if (!firstLegend) firstLegend = letter[0];
      continue;
    }
    if (trimRight(line) == "end") {
      section = Header;
      continue;
    }
    if (section == Text) {
      // Converted before the length check, so the limit counts screen cells, not UTF-8 bytes.
      std::string row = toCp437(line);
      if (row.size() > kScreenColumns) fail("a text row holds at most 80 characters");
      row.resize(kScreenColumns, ' ');
      textRows.push_back(row);
    } else {
      std::string row = trimRight(line);
      if (row.size() > kScreenColumns) fail("an attribute row holds at most 80 letters");
      for (char c : row)
        if (!legend.count(c)) fail(std::string("attribute letter '") + c + "' has no attr line");
      // Only an empty row gets this far without a legend; there would be no letter to pad it with.
      if (!firstLegend) fail("attributes need at least one attr line");
      row.resize(kScreenColumns, firstLegend);
      attrRows.push_back(row);
    }
  }
  if (textRows.empty()) throw std::runtime_error("no text section");
  std::string bytes;
  for (std::size_t r = 0; r < textRows.size(); ++r) {
    for (std::size_t c = 0; c < kScreenColumns; ++c) {
      bytes += textRows[r][c];
      // The text rows alone set the height: missing attribute rows take the first legend letter,
      // surplus ones are dropped, and with no legend each cell gets 07.
      char letter = r < attrRows.size() ? attrRows[r][c] : firstLegend;
      bytes += static_cast<char>(letter ? legend[letter] : 0x07);
    }
  }
  return bytes;
}

std::string sourceFromScreenBytes(const std::string& bytes) {
  std::map<std::uint8_t, char> letters;
  const std::string pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text, attrs;
  // Rounds up, so a partial last row still gets a line.
  std::size_t rows = (bytes.size() + kBytesPerRow - 1) / kBytesPerRow;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string t, a;
    for (std::size_t c = 0; c < kScreenColumns; ++c) {
      std::size_t i = r * kBytesPerRow + 2 * c;
      // Stops once no character byte is left; a last character without its attribute byte is kept
      // and shown with 07.
      if (i + 1 >= bytes.size() + 1) break;
      std::uint8_t ch = static_cast<std::uint8_t>(bytes[i]);
      std::uint8_t at = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0x07;
      t += utf8Encode(cp437ToUnicode(ch, true));
      // The right side is evaluated before the new entry exists, so the first attribute met gets
      // A.
      if (!letters.count(at)) letters[at] = pool[letters.size() % pool.size()];
      a += letters[at];
    }
    text += t + "\n";
    attrs += a + "\n";
  }
  std::ostringstream out;
  // The map runs in attribute order, not letter order: if 1F is met before 07, "attr B 07"
  // precedes "attr A 1F".
  for (const auto& [attr, letter] : letters) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    out << "attr " << letter << " " << hex << "\n";
  }
  out << "text\n" << text << "end\nattributes\n" << attrs << "end\n";
  return out.str();
}

}  // namespace korvale
