#pragma once
// Turns the bytes a terminal sends for a key press into a PC key: the
// sequences of the terminal's own description, then escape sequences of
// xterm, rxvt, tmux/screen and the Linux console for F1-F10 and the arrows,
// control characters, UTF-8 characters (as CP437) and mouse clicks.
// Pure: no I/O, so the tables of sequences are tested on their own.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text_screen.h"  // the soft-key row, where clicks land

namespace korvale {

enum class DecodeStatus {
  Key,         // `key` was read from the first `length` bytes
  Incomplete,  // the bytes may be the start of a longer sequence: wait for more
  Unknown,     // no key this program knows: skip the first `length` bytes
  Click,       // a press of the left mouse button at `click`
};

// A place on the terminal, counted from 1 as the screen's rows and columns.
struct Click {
  int row = 0;
  int column = 0;
  bool operator==(const Click&) const = default;
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::Incomplete;
  Key key{};
  std::size_t length = 0;
  Click click{};
  bool operator==(const DecodeResult&) const = default;
};

// Decodes the first key of `bytes`. With `final` set no more bytes are coming
// (the short wait after an Esc ran out): a lone or cut-off Esc then is the
// Esc key itself, and a cut-off UTF-8 character is skipped.
DecodeResult decodeKey(std::string_view bytes, bool final = false);

// The sequence a terminal sends for a key, from its description; no key
// means a key this program has no use for (its sequence is skipped whole).
struct KeySequence {
  std::string bytes;
  std::optional<Key> key;
};

// decodeKey with a terminal's own sequences first: they win over the common
// ones, and a start of one of them waits for the rest.
class KeyDecoder {
 public:
  KeyDecoder() = default;
  // Sequences that do not start with a control character (or are one
  // character, or are a character with a key of its own: Return, Tab,
  // Backspace, Delete) are left out, so they cannot take a typed key away.
  explicit KeyDecoder(const std::vector<KeySequence>& sequences);
  DecodeResult decode(std::string_view bytes, bool final = false) const;

 private:
  std::vector<KeySequence> sequences_;
};

}  // namespace korvale
