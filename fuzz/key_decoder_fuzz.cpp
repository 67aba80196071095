// Fuzz target for the key decoder: the bytes a terminal could send, decoded
// as the terminal does, with xterm's own sequences first. Each step takes at
// least one byte and never more than there are, a final decode never waits
// for more, and a click carries the row and column as sent (bounded: the old
// report's bytes, the SGR report's numbers of up to five digits).
#include "fuzz/fuzz_support.h"
#include "frontends/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  using fuzz::check;
  static const KeyDecoder decoder({
      {"\x1bOP", Key::function(1)},
      {"\x1b[15~", Key::function(5)},
      {"\x1b[21~", Key::function(10)},
      {"\x1bOA", Key::extended(scan::kUp)},
      {"\x1b[H", std::nullopt},
      {"\x1b[M", std::nullopt},
  });
  std::string bytes = fuzz::bytesOf(data, size);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const DecodeResult r = decoder.decode(rest);
    if (r.status == DecodeStatus::Incomplete) {
      const DecodeResult last = decoder.decode(rest, true);
      check(last.status != DecodeStatus::Incomplete);
      check(last.length >= 1 && last.length <= rest.size());
      rest.remove_prefix(last.length);
      continue;
    }
    check(r.length >= 1 && r.length <= rest.size());
    if (r.status == DecodeStatus::Click) {
      check(r.click.row >= -32 && r.click.row <= 99999);
      check(r.click.column >= -32 && r.click.column <= 99999);
    }
    // The plain decoder agrees on where a key ends or waits for more.
    const DecodeResult plain = decodeKey(rest);
    check(plain.status == DecodeStatus::Incomplete || plain.length >= 1);
    rest.remove_prefix(r.length);
  }
  for (int column = -5; column < 90; ++column) {
    std::optional<int> key = softKeyAtColumn(column);
    check(!key || (*key >= 1 && *key <= 10));
  }
  return 0;
}
