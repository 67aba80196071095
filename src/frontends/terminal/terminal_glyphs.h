#pragma once
// How the terminal shows each CP437 byte: as its Unicode character on a
// UTF-8 terminal, else as a VT100 line-drawing character where the
// terminal's entry maps one, else as a plain ASCII stand-in.
#include <cstdint>
#include <string>

#include "frontends/terminal/frame_writer.h"

namespace korvale {

// How a CP437 character looks on a terminal without UTF-8: its character in
// the VT100 line-drawing set (0: none), and a plain character instead.
struct PlainGlyph {
  char lineDrawing;
  char plain;
};
PlainGlyph plainGlyph(std::uint8_t b);

// Whether the locale the environment names is a UTF-8 one, by the rule of
// the C library: the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty names it ("de_DE.UTF-8@euro", "C.utf8"); its codeset is UTF-8 when
// it reads so without regard to case or the hyphen. Null: not set. (The
// locale itself is not loaded: nothing else of it is used on the screen.)
bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// The glyph of every byte. `lineDrawingMap` is the entry's acsc: pairs of a
// VT100 line-drawing character and the character the terminal shows it by.
GlyphTable makeGlyphs(bool utf8, const std::string& lineDrawingMap);

}  // namespace korvale
