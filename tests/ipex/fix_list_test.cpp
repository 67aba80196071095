/*
 * Follows a fix list in both directions: typed answers go into a builder that yields a list, the
 * list is written as quoted texts and numbers, and the reader turns those bytes back into pairs of
 * text and distance. The written bytes are compared exactly, blanks and CR LF included. Typed
 * answers and stored texts are classified by separate functions whose rules differ, so each has
 * its own table. Input that stops before its end mark is expected to raise a fault.
 */
#include "ipex/fix_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fault.h"

namespace korvale {
namespace {

// One answer of the fix entry: a description, and its distance when it is a fix.
struct Answer {
  const char* description;
  float distance = 0;
};

// Runs the answers through the entry and returns the file it writes.
std::string typedRun(float mapScale, int legCount, const std::vector<Answer>& answers) {
  FixListBuilder entry("07", mapScale, legCount);
  for (const Answer& a : answers) {
    // The entry must still be open before each answer and finished after the last one, so a list
    // that ends too early or too late is noticed here and not just in the bytes.
    EXPECT_FALSE(entry.finished()) << "answer after the end: " << a.description;
    // A distance is due only after an answer that counts as a fix; the end answers take none.
    if (entry.description(a.description) == FixAnswer::Fix) entry.distance(a.distance);
  }
  EXPECT_TRUE(entry.finished());
  return writeFixList(entry.list());
}

TEST(FixList, TypedRunGivesTheFileLineForLine) {
  // Leg 2 has no fixes and still writes its own "TP" line, so two of them stand in a row. The last
  // "TP" is typed in leg 3 of 3 and is therefore written as "FP".
  std::string file = typedRun(50000, 3,
                              {
                                  {"CHURCH", 12.346f},
                                  {"Tp MAST", 5},
                                  {"tP", 7.5f},
                                  {"TP"},  // end of leg 1
                                  {"tp"},  // leg 2 without fixes
                                  {"Finish", 100},
                                  {"FARM", 12.344f},
                                  {"TP"},  // in the last leg: the end of the list
                              });
  EXPECT_EQ(file,
            "\"07\",50000,\"SP\",0\r\n"
            "\"CHURCH\", 12.35\r\n"
            "\"Tp MAST\",  5.00\r\n"
            "\"tP\",  7.50\r\n"
            "\"TP\",0\r\n"
            "\"TP\",0\r\n"
            "\"Finish\",100.00\r\n"
            "\"FARM\", 12.34\r\n"
            "\"FP\",0\r\n");
}

TEST(FixList, WaysTheListEnds) {
  // With 0 legs the entry is finished before the first answer, and the file still gets its "SP"
  // and "FP" parts. The end may be typed as fpx, FINISH or finish; the file holds "FP" for each.
  struct Case {
    const char* what;
    float mapScale;
    int legCount;
    std::vector<Answer> answers;
    const char* file;
  } cases[] = {
      {"FP in leg 1 of 3", 1, 3, {{"A", 1.5f}, {"FP"}}, "\"07\",1,\"SP\",0\r\n\"A\",  1.50\r\n\"FP\",0\r\n"},
      {"fp and anything after it", 1, 3, {{"TP"}, {"fpx"}}, "\"07\",1,\"SP\",0\r\n\"TP\",0\r\n\"FP\",0\r\n"},
      {"FINISH", 250000, 2, {{"FINISH"}}, "\"07\",250000,\"SP\",0\r\n\"FP\",0\r\n"},
      {"finish", 250000, 2, {{"B", 0}, {"finish"}}, "\"07\",250000,\"SP\",0\r\n\"B\",  0.00\r\n\"FP\",0\r\n"},
      {"no legs", 50000, 0, {}, "\"07\",50000,\"SP\",0\r\n\"FP\",0\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(typedRun(c.mapScale, c.legCount, c.answers), c.file) << c.what;
}

TEST(FixList, AnswersAndTheirMeaning) {
  // For TP and FP the first two letters decide, so "TP 3" ends a leg, while FINISH has to be the
  // whole answer: "FINISHED" is a fix. The letters must share one case, which makes "Tp" and
  // "Finish" fixes.
  const std::pair<const char*, FixAnswer> cases[] = {
      {"TP", FixAnswer::LegEnd},      {"tp", FixAnswer::LegEnd},       {"TP 3", FixAnswer::LegEnd},
      {"Tp", FixAnswer::Fix},         {"tP", FixAnswer::Fix},          {"FP", FixAnswer::ListEnd},
      {"fp", FixAnswer::ListEnd},     {"FPX", FixAnswer::ListEnd},     {"Fp", FixAnswer::Fix},
      {"FINISH", FixAnswer::ListEnd}, {"finish", FixAnswer::ListEnd},  {"Finish", FixAnswer::Fix},
      {"FINISHED", FixAnswer::Fix},   {"SPIRE", FixAnswer::Fix},       {"", FixAnswer::Fix},
      {"T", FixAnswer::Fix},
  };
  for (const auto& [text, meaning] : cases) EXPECT_EQ(classifyFixAnswer(text), meaning) << '"' << text << '"';

  // 1 is accepted on its own. Otherwise the bounds 50000 and 500000 belong to the range, and
  // 49999.5 and 500001 just outside it do not.
  const std::pair<float, bool> scales[] = {{1, true},       {50000, true},  {500000, true},   {40000, false},
                                           {49999.5f, false}, {500001, false}, {0, false}, {-50000, false}};
  for (const auto& [scale, ok] : scales) EXPECT_EQ(acceptableFixMapScale(scale), ok) << scale;
}

TEST(FixList, DistancesInTheirSixCharacters) {
  // The number is right-aligned in six characters after the comma: 5 gets two blanks, 123.46 fills
  // the width. 12.345 goes up because its nearest float lies just above the tie.
  const std::pair<float, const char*> cases[] = {
      {12.346f, "\"X\", 12.35\r\n"}, {12.344f, "\"X\", 12.34\r\n"}, {12.345f, "\"X\", 12.35\r\n"},
      {0, "\"X\",  0.00\r\n"},        {5, "\"X\",  5.00\r\n"},       {123.456f, "\"X\",123.46\r\n"},
      {-1.5f, "\"X\", -1.50\r\n"},
      // too wide for "###.##": written plainly, so it reads back
      {1234.567f, "\"X\",1234.57\r\n"},
  };
  for (const auto& [typed, line] : cases) EXPECT_EQ(fixLine("X", typed), line) << typed;
  EXPECT_EQ(roundFixDistance(12.346f), 12.35f);
  // A distance that is already rounded must not shift when it is rounded again.
  EXPECT_EQ(roundFixDistance(roundFixDistance(12.346f)), 12.35f);
}

TEST(FixList, ReadBackPairByPair) {
  // A double quote would end the quoted field, so it comes back as a single one; the comma in
  // "A,B" survives because it stands inside the quotes. The empty second leg appears as two "TP"
  // pairs in a row.
  FixList typed{"07", 500000, {{{"CHURCH", 12.35f}, {"5\" PIPE", 3}}, {}, {{"A,B", 1000.25f}}}};
  StoredFixList stored = readFixList(writeFixList(typed), "IPEX07.DTA");
  EXPECT_EQ(stored.navexIdent, "07");
  EXPECT_EQ(stored.mapScale, 500000);
  const std::vector<std::pair<std::string, float>> expected = {
      {"SP", 0}, {"CHURCH", 12.35f}, {"5' PIPE", 3}, {"TP", 0}, {"TP", 0}, {"A,B", 1000.25f}};
  ASSERT_EQ(stored.pairs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(stored.pairs[i].text, expected[i].first) << i;
    EXPECT_EQ(stored.pairs[i].distance, expected[i].second) << i;
  }

  // Only the fields count, not the lines; what follows the end is not read.
  StoredFixList oneLine = readFixList("\"07\",1,\"SP\",0,\"A\",1.5\n\"TP\",0,\"FINISH\",0\r\n\"B\",2", "X");
  // SP, A and TP remain: FINISH stops the reading and is not stored as a pair.
  ASSERT_EQ(oneLine.pairs.size(), 3u);
  EXPECT_EQ(oneLine.pairs[1].text, "A");
  EXPECT_EQ(oneLine.pairs[1].distance, 1.5f);
  EXPECT_EQ(oneLine.pairs[2].text, "TP");

  // Here SP or sp at the start makes a pair timed, so "SPIRE", a plain fix when typed, counts as
  // timed once it is read back.
  const std::pair<const char*, PairKind> kinds[] = {
      {"SP", PairKind::Timed},   {"SPIRE", PairKind::Timed}, {"sp", PairKind::Timed},
      {"Sp", PairKind::Fix},     {"TP", PairKind::LegEnd},   {"tp", PairKind::LegEnd},
      {"Tp", PairKind::Fix},     {"FP", PairKind::ListEnd},  {"fp", PairKind::ListEnd},
      {"FINISH", PairKind::ListEnd}, {"Finish", PairKind::Fix}, {"CHURCH", PairKind::Fix},
  };
  for (const auto& [text, kind] : kinds) EXPECT_EQ(pairKind(text), kind) << text;
}

TEST(FixList, AListWithoutItsEndLineIsAFault) {
  // The end text is complete only with its number, so the last case runs out of input like the
  // others.
  const char* cases[] = {
      "",
      "\"07\",50000\r\n",
      "\"07\",50000,\"SP\",0\r\n\"A\", 12.00\r\n",
      "\"07\",50000,\"SP\",0\r\n\"A\", 12.00\r\n\"TP\",0\r\n",
      "\"07\",50000,\"SP\",0\r\n\"FP\"",  // the end text without its number
  };
  for (const char* bytes : cases) {
    try {
      readFixList(bytes, "A:IPEX07.DTA");
      ADD_FAILURE() << "read: " << bytes;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.code(), errc::kInputPastEnd) << bytes;
      // The place is the name handed to the reader, which tells the user which file fell short.
      EXPECT_EQ(fault.place(), "A:IPEX07.DTA") << bytes;
    }
  }
}

}  // namespace
}  // namespace korvale
