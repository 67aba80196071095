/*
 * Drives a LinePrinter into a sink that records its output, and holds the bytes and the head's
 * column against worked cases; the rest checks the code page 437 conversions that turn such bytes
 * into text. The column is 1-based and names the place of the next character, so it reads 81 after
 * a full line. The line end for a full line is held back until more text comes, which is why
 * exactly 80 characters produce no CR LF.
 */
#include "platform/line_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "host/printer_sinks.h"

namespace korvale {
namespace {

// Keeps every piece the line printer hands over.
class PieceSink : public Printer {
 public:
  void send(std::string_view bytes) override { pieces.emplace_back(bytes); }
  void finishJob() override {}
  void abandonJob() override {}
  std::string bytes() const {
    std::string all;
    for (const auto& p : pieces) all += p;
    return all;
  }
  // One entry per send, so a test can also see where the output was cut, which the joined bytes
  // hide.
  std::vector<std::string> pieces;
};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(LinePrinter, ColumnsLineEndsAndZones) {
  const std::string eighty(80, '=');
  struct Case {
    const char* what;
    std::function<void(LinePrinter&)> run;
    std::string bytes;
    int column;
  } cases[] = {
      {"text at a column", [](LinePrinter& p) { p.printAt(5, "LEG"); }, blanks(4) + "LEG", 8},
      {"a move left starts a new line",
       [](LinePrinter& p) {
         p.printAt(10, "B");
         // The head stands at column 11 after the B, and paper cannot go back, so column 3 is
         // reached on a fresh line with two blanks.
         p.printAt(3, "A");
       },
       blanks(9) + "B\r\n" + blanks(2) + "A", 4},
      {"a move to the head's column prints nothing",
       [](LinePrinter& p) {
         p.printAt(4, "ab");
         p.printAt(6, "c");
       },
       blanks(3) + "abc", 7},
      {"a full line stays on its line", [&](LinePrinter& p) { p.print(eighty); }, eighty, 81},
      {"the 81st character starts a new line", [&](LinePrinter& p) { p.print(eighty + "xy"); },
       eighty + "\r\nxy", 3},
      {"wrapping inside a text at column 79",
       [](LinePrinter& p) { p.printAt(79, "abc"); }, blanks(78) + "ab\r\nc", 2},
      {"a move past the line's end, then text",
       [](LinePrinter& p) {
         // The move itself sends 99 blanks and no line end; only the text after it finds the head
         // past column 80 and starts a new line.
         p.moveTo(100);
         p.print("x");
       },
       blanks(99) + "\r\nx", 2},
      {"zones of 14 columns", [](LinePrinter& p) { p.nextZone(); p.print("a"); p.nextZone(); },
       blanks(14) + "a" + blanks(13), 29},
      {"no zone past column 71: the line ends",
       [](LinePrinter& p) {
         p.printAt(72, "z");
         // Zones start at columns 1, 15, 29, 43, 57 and 71. The head is at 73 here, past the last
         // start, so the line ends instead.
         p.nextZone();
       },
       blanks(71) + "z\r\n", 1},
      {"form feed counts as a column", [](LinePrinter& p) { p.print("\f"); p.endLine(); }, "\f\r\n", 1},
  };
  for (const auto& c : cases) {
    PieceSink sink;
    // A new printer for each case, because the column carries over from one print to the next.
    LinePrinter printer(sink);
    c.run(printer);
    EXPECT_EQ(sink.bytes(), c.bytes) << c.what;
    EXPECT_EQ(printer.column(), c.column) << c.what;
  }
}

TEST(LinePrinter, TextGoesOutWholeUpToTheLineEnd) {
  PieceSink sink;
  LinePrinter printer(sink);
  // Leaves the head at column 80, so the move to column 41 below has to begin a new line.
  printer.printAt(1, std::string(79, '*'));
  printer.printAt(41, std::string(50, '-'));  // 40 on this line, 10 on the next
  EXPECT_EQ(sink.pieces, (std::vector<std::string>{std::string(79, '*'), "\r\n", blanks(40), std::string(40, '-'),
                                                   "\r\n", std::string(10, '-')}));
}

// Decodes one UTF-8 sequence, independently of the encoder under test.
char32_t decodeUtf8(const std::string& s) {
  // The step through unsigned char keeps bytes from 0x80 up from turning into huge values where
  // char is signed.
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  // For example E2 95 90 gives 0x2000 + 0x540 + 0x10 = 0x2550, the double horizontal line.
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  // No character has this value, so a malformed or longer sequence fails the comparison instead of
  // matching by chance.
  return 0xFFFFFFFF;
}

TEST(Cp437, EveryByteToUtf8AndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    for (bool glyphs : {false, true}) {
      const std::string utf8 = cp437ToUtf8(byte, glyphs);
      const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(b), glyphs);
      EXPECT_EQ(decodeUtf8(utf8), cp) << "byte " << b << " glyphs " << glyphs;
      EXPECT_EQ(utf8, utf8Encode(cp)) << "byte " << b;
      // Byte 0 shows as a blank with glyphs, and a blank leads back to 0x20, so it has no way
      // back. Control bytes without glyphs are left out of the return check as well.
      if (b >= 0x20 || (glyphs && b > 0)) {
        EXPECT_EQ(toCp437(utf8), byte) << "byte " << b;
      }
    }
  }
  // The loop above compares the conversions with one another, and an entry wrong in all of them
  // could pass; these pairs are fixed from outside.
  const struct {
    std::uint8_t byte;
    char32_t cp;
  } known[] = {{0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0xB0, U'░'}, {0xB2, U'▓'}, {0xC5, U'┼'},
               {0xD7, U'╫'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'}, {0xF8, U'°'}, {0xFF, 0x00A0}};
  for (const auto& k : known) EXPECT_EQ(cp437ToUnicode(k.byte), k.cp) << int(k.byte);
  EXPECT_EQ(cp437ToUtf8(std::string("\x01\x1F", 2), true), "☺▼");
  EXPECT_EQ(cp437ToUtf8(std::string("\x00\x1F", 2), false), std::string("\x00\x1F", 2));
}

TEST(PrinterBytesToText, OnlyCrLfPairsBecomeLfAndTheOtherControlsShowAsGlyphs) {
  // In "a\r\r\nb" only the second CR belongs to a pair, so the first one stays. Lone CR, LF and
  // form feed keep their bytes, while NUL becomes a blank and Esc an arrow.
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"a\r\nb", "a\nb"},       {"a\rb", "a\rb"},         {"a\r\r\nb", "a\r\nb"},
      {"end\r", "end\r"},       {"\n\r", "\n\r"},         {"\xDB\r\n\f\r\n", "█\n\f\n"},
      {"", ""},                 {std::string(1, '\0'), " "},
      {"\x1B[2J", "←[2J"},  // a control byte of a text shows as its glyph
  };
  for (const auto& c : cases) EXPECT_EQ(printerBytesToText(c.bytes), c.text) << c.text;
  std::string appended = "kept ";
  // With both flags false the CR LF pair goes through unchanged, and the text already in the
  // string stays in front.
  appendCp437AsUtf8(appended, "\xC4\r\n", false, false);
  EXPECT_EQ(appended, "kept ─\r\n");
}

}  // namespace
}  // namespace korvale
