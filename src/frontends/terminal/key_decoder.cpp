#include "frontends/terminal/key_decoder.h"

#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/text_screen.h"

namespace korvale {
namespace {

constexpr char kEsc = 0x1B;
// A control sequence longer than this is not a key: skip it.
constexpr std::size_t kLongestSequence = 32;

DecodeResult keyOf(Key key, std::size_t length) { return {DecodeStatus::Key, key, length}; }
DecodeResult unknown(std::size_t length) { return {DecodeStatus::Unknown, Key{}, length}; }
DecodeResult incomplete() { return {DecodeStatus::Incomplete, Key{}, 0}; }
DecodeResult clickAt(int row, int column, std::size_t length) {
  return {DecodeStatus::Click, Key{}, length, Click{row, column}};
}

// Button codes of mouse reports: the low two bits are the button (3 is a
// release in the old form), 32 a motion, 64 the wheel.
constexpr int kButtonBits = 3, kMotion = 32, kWheel = 64;

bool isLeftPress(int button) { return (button & kButtonBits) == 0 && (button & (kMotion | kWheel)) == 0; }

// ESC [ M b x y: the old mouse report, each value a byte 32 above it.
DecodeResult decodeOldMouse(std::string_view b) {
  if (b.size() < 6) return incomplete();
  auto value = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(b[i])) - 32; };
  if (!isLeftPress(value(3))) return unknown(6);
  return clickAt(value(5), value(4), 6);
}

// ESC [ < b ; x ; y M (press) or m (release): the SGR mouse report.
DecodeResult decodeSgrMouse(const std::string& params, char final, std::size_t length) {
  int values[3] = {0, 0, 0};
  std::size_t field = 0;
  for (std::size_t i = 1; i < params.size(); ++i) {
    char c = params[i];
    if (c == ';') {
      if (++field > 2) return unknown(length);
    } else if (c >= '0' && c <= '9') {
      if (values[field] > 9999) return unknown(length);
      values[field] = values[field] * 10 + (c - '0');
    } else {
      return unknown(length);
    }
  }
  if (field != 2 || final != 'M' || !isLeftPress(values[0])) return unknown(length);
  return clickAt(values[2], values[1], length);
}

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
  if (b[2] == 'M') return decodeOldMouse(b);
  std::size_t i = 2;
  std::string params;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) params += b[i++];
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;  // intermediate bytes
  if (i >= b.size()) return i >= kLongestSequence ? unknown(i) : incomplete();
  char final = b[i];
  std::size_t length = i + 1;
  if (final < 0x40 || final > 0x7E) return unknown(i);  // broken sequence: drop what came before
  if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) return decodeSgrMouse(params, final, length);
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

namespace {

bool usableSequence(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  auto first = static_cast<std::uint8_t>(bytes[0]);
  return first < 0x20 && first != '\r' && first != '\n' && first != '\t' && first != '\b';
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<KeySequence>& sequences) {
  for (const KeySequence& s : sequences)
    if (usableSequence(s.bytes)) sequences_.push_back(s);
}

DecodeResult KeyDecoder::decode(std::string_view bytes, bool final) const {
  const KeySequence* match = nullptr;
  bool longerPossible = false;
  for (const KeySequence& s : sequences_) {
    if (bytes.size() >= s.bytes.size()) {
      if (bytes.starts_with(s.bytes) && (match == nullptr || s.bytes.size() > match->bytes.size())) match = &s;
    } else if (!bytes.empty() && std::string_view(s.bytes).starts_with(bytes)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !final) return incomplete();
  if (match != nullptr) return match->key ? keyOf(*match->key, match->bytes.size()) : unknown(match->bytes.size());
  return decodeKey(bytes, final);
}

}  // namespace korvale
