/*
 * Feeds decodeKey byte strings as terminals send them and checks its three answers: a key, an
 * unknown sequence to skip, or a sequence that is still incomplete. A key or an unknown sequence
 * comes with a length, the number of bytes it takes from the front of the input; two tests put
 * more input behind a sequence to see that this stays out of the count. The optional second
 * argument tells the decoder that the wait for more bytes is over, so a pending Esc has to be
 * settled then.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvale;

namespace {

struct Row {
  std::string bytes;
  Key key;
  std::size_t length;
};

Key fn(int n) { return Key::function(n); }
Key ext(std::uint8_t code) { return Key::extended(code); }
Key ch(char c) { return Key::character(c); }

TEST(KeyDecoder, KnownSequencesGiveTheirKeys) {
  const std::vector<Row> rows = {
      // xterm F1-F4 (SS3) and F5-F10.
      {"\x1bOP", fn(1), 3}, {"\x1bOQ", fn(2), 3}, {"\x1bOR", fn(3), 3}, {"\x1bOS", fn(4), 3},
      {"\x1b[15~", fn(5), 5}, {"\x1b[17~", fn(6), 5}, {"\x1b[18~", fn(7), 5},
      {"\x1b[19~", fn(8), 5}, {"\x1b[20~", fn(9), 5}, {"\x1b[21~", fn(10), 5},
      // rxvt / vt220 F1-F5.
      {"\x1b[11~", fn(1), 5}, {"\x1b[12~", fn(2), 5}, {"\x1b[13~", fn(3), 5}, {"\x1b[14~", fn(4), 5},
      // CSI forms of F1-F4 without modifiers.
      {"\x1b[P", fn(1), 3}, {"\x1b[1S", fn(4), 4},
      // Linux console F1-F5.
      {"\x1b[[A", fn(1), 4}, {"\x1b[[B", fn(2), 4}, {"\x1b[[C", fn(3), 4}, {"\x1b[[D", fn(4), 4},
      {"\x1b[[E", fn(5), 4},
      // Arrows, normal and application mode.
      {"\x1b[A", ext(scan::kUp), 3}, {"\x1b[B", ext(scan::kDown), 3},
      {"\x1b[C", ext(scan::kRight), 3}, {"\x1b[D", ext(scan::kLeft), 3},
      {"\x1bOA", ext(scan::kUp), 3}, {"\x1bOB", ext(scan::kDown), 3},
      {"\x1bOC", ext(scan::kRight), 3}, {"\x1bOD", ext(scan::kLeft), 3},
      // Return, Backspace, characters.
      {"\r", ch('\r'), 1}, {"\n", ch('\r'), 1}, {"\x1bOM", ch('\r'), 3},
      {"\x7f", ch(8), 1}, {"\x08", ch(8), 1},
      {"Y", ch('Y'), 1}, {"n", ch('n'), 1}, {"7", ch('7'), 1}, {" ", ch(' '), 1}, {"\t", ch('\t'), 1},
      // UTF-8 characters that CP437 has.
      {"\xc3\xbc", ch('\x81'), 2}, {"\xc3\x84", ch('\x8e'), 2}, {"\xe2\x95\x90", ch('\xcd'), 3},
  };
  for (const Row& row : rows) {
    // PrintToString writes control bytes as escapes, so a failure names its row readably.
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    DecodeResult r = decodeKey(row.bytes);
    ASSERT_EQ(r.status, DecodeStatus::Key);
    EXPECT_EQ(r.key, row.key);
    EXPECT_EQ(r.length, row.length);
    // A key followed by more input decodes the same and leaves the rest.
    DecodeResult followed = decodeKey(row.bytes + "x");
    EXPECT_EQ(followed, r);
  }
}

TEST(KeyDecoder, UnknownSequencesAreSkippedWhole) {
  // Each row holds the bytes and the length to skip. A modifier makes a known key unknown: Esc [ P
  // is F1, but Esc [1;2P is skipped with all its 6 bytes. Of the broken character only the lead
  // byte goes, and the "(" stays in the input.
  const std::vector<std::pair<std::string, std::size_t>> rows = {
      {"\x1b[1;2P", 6},  {"\x1b[1;5A", 6}, {"\x1b[15;2~", 7}, {"\x1b[2~", 4}, {"\x1b[3~", 4},
      {"\x1b[23~", 5},   {"\x1b[H", 3},    {"\x1bOH", 3},     {"\x1b[[Z", 4}, {"\x1b[?1;2c", 7},
      {std::string(1, '\0'), 1}, {"\xff", 1}, {"\x80", 1},
      {"\xe2\x82\xac", 3},  // the euro sign has no CP437 form
      {"\xc3(", 1},         // a broken UTF-8 character
  };
  for (const auto& [bytes, length] : rows) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    DecodeResult r = decodeKey(bytes + "Q");
    EXPECT_EQ(r.status, DecodeStatus::Unknown);
    EXPECT_EQ(r.length, length);
  }
}

TEST(KeyDecoder, CutOffSequencesWaitForMore) {
  // Empty input counts as incomplete too, not as unknown.
  for (std::string bytes : {"", "\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[15", "\x1b[1;2", "\x1b[[",
                            "\xc3", "\xe2\x95"}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(decodeKey(bytes).status, DecodeStatus::Incomplete);
  }
}

TEST(KeyDecoder, AtTheEndOfTheWaitALoneEscIsTheEscKey) {
  for (std::string bytes : {"\x1b", "\x1b[", "\x1bO", "\x1b[15"}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    DecodeResult r = decodeKey(bytes, true);
    ASSERT_EQ(r.status, DecodeStatus::Key);
    EXPECT_EQ(r.key, ch('\x1b'));
    // Only the Esc byte is used up: of Esc [15 the three bytes "[15" remain in the input.
    EXPECT_EQ(r.length, 1u);
  }
  // Esc followed by a plain key: Esc first, the key after it.
  DecodeResult r = decodeKey("\x1bY");
  // This needs no end of the wait, since Y cannot continue a sequence the way "[" or "O" can.
  EXPECT_EQ(r, (DecodeResult{DecodeStatus::Key, ch('\x1b'), 1}));
  // A cut-off UTF-8 character is dropped.
  EXPECT_EQ(decodeKey("\xe2\x95", true), (DecodeResult{DecodeStatus::Unknown, Key{}, 2}));
}

TEST(KeyDecoder, ARunawaySequenceIsDroppedInsteadOfWaitedFor) {
  // Forty digits with no closing byte: waiting for the end would hold up every key typed after
  // them. The test leaves the exact cut open and asks only that more than the leading Esc [ goes.
  std::string bytes = "\x1b[" + std::string(40, '1');
  DecodeResult r = decodeKey(bytes);
  EXPECT_EQ(r.status, DecodeStatus::Unknown);
  EXPECT_GT(r.length, 2u);
}

}  // namespace
