#pragma once
// Turns the bytes a terminal sends for a key press into a PC key: escape
// sequences of xterm, rxvt, tmux/screen and the Linux console for F1-F10 and
// the arrows, control characters, and UTF-8 characters (as CP437).
// Pure: no I/O, so the table of sequences is tested on its own.
#include <cstddef>
#include <string_view>

#include "platform/keyboard.h"

namespace korvale {

enum class DecodeStatus {
  Key,         // `key` was read from the first `length` bytes
  Incomplete,  // the bytes may be the start of a longer sequence: wait for more
  Unknown,     // no key this program knows: skip the first `length` bytes
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::Incomplete;
  Key key{};
  std::size_t length = 0;
  bool operator==(const DecodeResult&) const = default;
};

// Decodes the first key of `bytes`. With `final` set no more bytes are coming
// (the short wait after an Esc ran out): a lone or cut-off Esc then is the
// Esc key itself, and a cut-off UTF-8 character is skipped.
DecodeResult decodeKey(std::string_view bytes, bool final = false);

}  // namespace korvale
