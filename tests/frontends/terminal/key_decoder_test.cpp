#include "frontends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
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
    EXPECT_EQ(r.length, 1u);
  }
  // Esc followed by a plain key: Esc first, the key after it.
  DecodeResult r = decodeKey("\x1bY");
  EXPECT_EQ(r, (DecodeResult{DecodeStatus::Key, ch('\x1b'), 1}));
  // A cut-off UTF-8 character is dropped.
  EXPECT_EQ(decodeKey("\xe2\x95", true), (DecodeResult{DecodeStatus::Unknown, Key{}, 2}));
}

TEST(KeyDecoder, ARunawaySequenceIsDroppedInsteadOfWaitedFor) {
  std::string bytes = "\x1b[" + std::string(40, '1');
  DecodeResult r = decodeKey(bytes);
  EXPECT_EQ(r.status, DecodeStatus::Unknown);
  EXPECT_GT(r.length, 2u);
}

// A terminal whose description says F1 and F2 are ESC [ M and ESC [ N (as
// on the FreeBSD console), F3 is ^A @ CR (as on some serial terminals), and
// whose shifted F1 is a sequence of its own.
KeyDecoder describedTerminal() {
  return KeyDecoder({{"\x1b[M", fn(1)},
                     {"\x1b[N", fn(2)},
                     {"\x01@\r", fn(3)},
                     {"\x1b[Y", std::nullopt},
                     {"\x1bOq", fn(10)}});
}

TEST(KeyDecoder, ATerminalsOwnSequencesComeFirst) {
  const KeyDecoder decoder = describedTerminal();
  const std::vector<std::pair<std::string, DecodeResult>> rows = {
      {"\x1b[M", {DecodeStatus::Key, fn(1), 3}},  // not a mouse report on this terminal
      {"\x1b[N", {DecodeStatus::Key, fn(2), 3}},
      {"\x01@\r", {DecodeStatus::Key, fn(3), 3}},
      {"\x1bOq", {DecodeStatus::Key, fn(10), 3}},
      {"\x1b[Y", {DecodeStatus::Unknown, Key{}, 3}},  // described, but no key here: skipped whole
      // The common sequences still work.
      {"\x1bOP", {DecodeStatus::Key, fn(1), 3}},
      {"\x1b[21~", {DecodeStatus::Key, fn(10), 5}},
      {"\x1b[A", {DecodeStatus::Key, ext(scan::kUp), 3}},
      {"\x01x", {DecodeStatus::Key, ch('\x01'), 1}},
      {"7", {DecodeStatus::Key, ch('7'), 1}},
  };
  for (const auto& [bytes, expected] : rows) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(decoder.decode(bytes + "z"), expected);
  }
}

TEST(KeyDecoder, SequencesThatWouldTakeTypedKeysAwayAreLeftOut) {
  const KeyDecoder decoder({{"a1", fn(1)}, {"\x1b", fn(2)}, {"\r\x01", fn(3)}, {"\t\x01", fn(4)},
                            {"\x7f\x01", fn(5)}});
  EXPECT_EQ(decoder.decode("a1"), (DecodeResult{DecodeStatus::Key, ch('a'), 1}));
  EXPECT_EQ(decoder.decode("\x1b", true), (DecodeResult{DecodeStatus::Key, ch('\x1b'), 1}));
  EXPECT_EQ(decoder.decode("\r\x01"), (DecodeResult{DecodeStatus::Key, ch('\r'), 1}));
  EXPECT_EQ(decoder.decode("\t\x01"), (DecodeResult{DecodeStatus::Key, ch('\t'), 1}));
  EXPECT_EQ(decoder.decode("\x7f\x01"), (DecodeResult{DecodeStatus::Key, ch(8), 1}));
}

// A sequence that arrives in pieces (a slow link) waits at every piece and
// gives its key once complete; at the end of the wait it is the Esc key
// and the rest as typed, never a different function key.
TEST(KeyDecoder, ASplitSequenceWaitsForTheRest) {
  const KeyDecoder decoder = describedTerminal();
  const std::vector<std::pair<std::string, Key>> rows = {
      {"\x1b[M", fn(1)},  {"\x01@\r", fn(3)},  {"\x1bOq", fn(10)},         {"\x1bOP", fn(1)},
      {"\x1b[21~", fn(10)}, {"\x1b[[E", fn(5)}, {"\x1b[B", ext(scan::kDown)}, {"\xe2\x95\x90", ch('\xcd')},
  };
  for (const auto& [bytes, key] : rows) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(decoder.decode(bytes.substr(0, cut)).status, DecodeStatus::Incomplete);
      DecodeResult atTheEnd = decoder.decode(bytes.substr(0, cut), true);
      EXPECT_NE(atTheEnd.status, DecodeStatus::Incomplete);
      if (atTheEnd.status == DecodeStatus::Key && bytes[0] == '\x1b') {
        EXPECT_EQ(atTheEnd.key, ch('\x1b'));
      }
    }
    EXPECT_EQ(decoder.decode(bytes), (DecodeResult{DecodeStatus::Key, key, bytes.size()}));
  }
}

std::string oldMouse(int button, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + column) +
         static_cast<char>(32 + row);
}

TEST(KeyDecoder, MouseReports) {
  struct Report {
    std::string bytes;
    DecodeStatus status;  // each report is read whole
    Click click;
  };
  const std::vector<Report> rows = {
      // A press of the left button: where it was.
      {"\x1b[<0;34;25M", DecodeStatus::Click, {25, 34}},
      {"\x1b[<0;1;1M", DecodeStatus::Click, {1, 1}},
      {"\x1b[<0;180;52M", DecodeStatus::Click, {52, 180}},
      {oldMouse(0, 34, 25), DecodeStatus::Click, {25, 34}},
      // Releases, other buttons, the wheel and motion are skipped.
      {"\x1b[<0;34;25m", DecodeStatus::Unknown, {}},
      {"\x1b[<2;34;25M", DecodeStatus::Unknown, {}},
      {"\x1b[<64;34;25M", DecodeStatus::Unknown, {}},
      {"\x1b[<32;34;25M", DecodeStatus::Unknown, {}},
      {oldMouse(3, 34, 25), DecodeStatus::Unknown, {}},
      {oldMouse(64, 34, 25), DecodeStatus::Unknown, {}},
      // Broken reports.
      {"\x1b[<0;34M", DecodeStatus::Unknown, {}},
      {"\x1b[<0;3;4;5M", DecodeStatus::Unknown, {}},
      {"\x1b[<0;99999999;1M", DecodeStatus::Unknown, {}},
  };
  for (const Report& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    DecodeResult r = decodeKey(row.bytes + "x");
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.length, row.bytes.size());
    EXPECT_EQ(r.click, row.click);
  }
  for (std::string cut : {"\x1b[<", "\x1b[<0;34", "\x1b[<0;34;25", "\x1b[M", "\x1b[M !"}) {
    SCOPED_TRACE(testing::PrintToString(cut));
    EXPECT_EQ(decodeKey(cut).status, DecodeStatus::Incomplete);
  }
}

TEST(KeyDecoder, TheSoftKeyUnderAColumnOfRow25) {
  // Key k: its number in column 8k-7, its label in 8k-6 to 8k-1, a blank in 8k.
  const std::vector<std::pair<int, std::optional<int>>> rows = {
      {1, 1},  {2, 1},  {7, 1},  {8, std::nullopt},  {9, 2},   {33, 5},            {34, 5}, {39, 5},
      {40, std::nullopt}, {41, 6}, {73, 10}, {79, 10}, {80, std::nullopt}, {0, std::nullopt}, {81, std::nullopt},
  };
  for (const auto& [column, key] : rows) EXPECT_EQ(softKeyAtColumn(column), key) << column;
}

}  // namespace
