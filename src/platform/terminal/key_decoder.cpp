#include "platform/terminal/key_decoder.h"

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace korvale {
namespace {

constexpr char kEsc = 0x1B;
// A control sequence longer than this is not a key: skip it.
constexpr std::size_t kLongestSequence = 32;

DecodeResult keyOf(Key key, std::size_t length) { return {DecodeStatus::Key, key, length}; }
DecodeResult unknown(std::size_t length) { return {DecodeStatus::Unknown, Key{}, length}; }
DecodeResult incomplete() { return {DecodeStatus::Incomplete, Key{}, 0}; }

// The arrows by their final letter (A up, B down, C right, D left).
bool arrowFor(char c, Key& key) {
  switch (c) {
    case 'A': key = Key::extended(scan::kUp); return true;
    case 'B': key = Key::extended(scan::kDown); return true;
    case 'C': key = Key::extended(scan::kRight); return true;
    case 'D': key = Key::extended(scan::kLeft); return true;
    default: return false;
  }
}

// ESC O x: the application-mode forms (SS3) of F1-F4, the arrows and Enter.
DecodeResult decodeSs3(std::string_view b) {
  if (b.size() < 3) return incomplete();
  char c = b[2];
  Key key;
  if (c >= 'P' && c <= 'S') return keyOf(Key::function(c - 'P' + 1), 3);
  if (arrowFor(c, key)) return keyOf(key, 3);
  if (c == 'M') return keyOf(Key::character('\r'), 3);  // Enter of the keypad
  return unknown(3);
}

// ESC [ params final: the control sequences (CSI) of the function keys and arrows.
DecodeResult decodeCsi(std::string_view b) {
  if (b.size() < 3) return incomplete();
  // Linux console: ESC [ [ A..E are F1-F5.
  if (b[2] == '[') {
    if (b.size() < 4) return incomplete();
    if (b[3] >= 'A' && b[3] <= 'E') return keyOf(Key::function(b[3] - 'A' + 1), 4);
    return unknown(4);
  }
  std::size_t i = 2;
  std::string params;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) params += b[i++];
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;  // intermediate bytes
  if (i >= b.size()) return i >= kLongestSequence ? unknown(i) : incomplete();
  char final = b[i];
  std::size_t length = i + 1;
  if (final < 0x40 || final > 0x7E) return unknown(i);  // broken sequence: drop what came before
  Key key;
  // Keys with modifiers (ESC [ 1;2P, ESC [ 15;5~ ...) are not PC keys here.
  bool plain = params.empty() || params == "1";
  if (plain && arrowFor(final, key)) return keyOf(key, length);
  if (plain && final >= 'P' && final <= 'S') return keyOf(Key::function(final - 'P' + 1), length);
  if (final == '~' && !params.empty() && params.size() <= 2 &&
      params.find_first_not_of("0123456789") == std::string::npos) {
    int n = std::stoi(params);
    if (n >= 11 && n <= 15) return keyOf(Key::function(n - 10), length);  // rxvt, vt220: 11~-15~
    if (n >= 17 && n <= 21) return keyOf(Key::function(n - 11), length);  // 17~-21~: F6-F10
  }
  return unknown(length);
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that starts none.
std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

DecodeResult decodeUtf8(std::string_view b, bool final) {
  auto lead = static_cast<std::uint8_t>(b[0]);
  std::size_t n = utf8Length(lead);
  if (n == 0) return unknown(1);
  char32_t cp = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    if (k >= b.size()) return final ? unknown(k) : incomplete();
    auto c = static_cast<std::uint8_t>(b[k]);
    if ((c & 0xC0) != 0x80) return unknown(k);
    cp = (cp << 6) | (c & 0x3F);
  }
  std::uint8_t ch = unicodeToCp437(cp);
  // Characters without a CP437 form are dropped rather than typed as '?'.
  if (ch < 0x80) return unknown(n);
  return keyOf(Key::character(static_cast<char>(ch)), n);
}

}  // namespace

DecodeResult decodeKey(std::string_view b, bool final) {
  if (b.empty()) return incomplete();
  auto c = static_cast<std::uint8_t>(b[0]);
  if (b[0] == kEsc) {
    if (b.size() == 1) return final ? keyOf(Key::character(kEsc), 1) : incomplete();
    DecodeResult r = b[1] == '[' ? decodeCsi(b) : b[1] == 'O' ? decodeSs3(b) : keyOf(Key::character(kEsc), 1);
    // A sequence cut off by the end of the wait: the Esc key, then the rest as typed.
    if (r.status == DecodeStatus::Incomplete && final) return keyOf(Key::character(kEsc), 1);
    return r;
  }
  if (c == '\r' || c == '\n') return keyOf(Key::character('\r'), 1);
  if (c == 0x7F || c == 0x08) return keyOf(Key::character(8), 1);
  if (c == 0) return unknown(1);
  if (c < 0x80) return keyOf(Key::character(static_cast<char>(c)), 1);
  return decodeUtf8(b, final);
}

}  // namespace korvale
