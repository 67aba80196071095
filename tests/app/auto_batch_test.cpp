// `korvale auto`: a class's random exercises, through the real binary and
// against the generator of the AUTO screen.
#include "app/auto_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "entry/auto_exercise.h"
#include "formats/exercise_file.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::runKorvale;
using test::TempDir;

// Splits at each comma, also inside quotes, and keeps the quotes in the fields. An empty line
// gives one empty field, so the result is never an empty vector.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // After the last comma the count is npos - start, which substr cuts to what is left of the
    // line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// An exercise file as its fields, from the raw text (the loader would round
// the tracks, which would hide a track that is not a whole degree).
struct RawExercise {
  // The fields of the first line; the tests read the number of legs at [2], the wind's direction
  // at [3] and speed at [4], and the TAS at [5].
  std::vector<std::string> general;
  // One entry for each later line, with the track at [0] and the length at [1].
  std::vector<std::vector<std::string>> legs;
};

RawExercise parseRaw(const std::string& bytes) {
  RawExercise raw;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    // EXPECT_NE above only records the failure. Going on would set start to npos + 2, which wraps
    // to 1, and the loop would never end.
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    // An empty vector marks the first line, which works because fieldsOf returns at least one
    // field.
    if (raw.general.empty()) {
      raw.general = fieldsOf(line);
    } else {
      raw.legs.push_back(fieldsOf(line));
    }
    start = end + 2;
  }
  return raw;
}

std::vector<std::string> filesIn(const TempDir& dir, const std::string& folder = "") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(folder)))
    names.push_back(entry.path().filename().string());
  // A directory is read in no particular order. The sort goes by bytes, so "NAVEX#3.DTA" comes
  // before "navex#b.dta".
  std::sort(names.begin(), names.end());
  return names;
}

// The index is the exercise's place in its class: 0 to 9 give the digits, 10 gives #A and 35 gives
// #Z.
const std::vector<std::string>& classIdents() {
  static const std::vector<std::string> idents = {
      "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "#A", "#B", "#C", "#D", "#E", "#F", "#G", "#H",
      "#I", "#J", "#K", "#L", "#M", "#N", "#O", "#P", "#Q", "#R", "#S", "#T", "#U", "#V", "#W", "#X", "#Y", "#Z"};
  return idents;
}

// ---- The generator ----

TEST(ClassExercises, EachIsTheNextAutoExerciseOfTheScreenOnTheSameStream) {
  // In milliseconds since midnight: 10 * 3600 * 1000 + 250.
  const std::uint64_t seed = 36000250;  // what the screen takes from 10:00:00.25
  const std::vector<ClassExercise> made = makeClassExercises(3, 90, seed);
  ASSERT_EQ(made.size(), 3u);
  // One generator serves the whole loop, so exercise i starts in the stream where exercise i - 1
  // stopped. Made inside the loop, it would give the first exercise three times.
  UniformRandom random(seed);
  const RandomDraw draw = [&random] { return random.next(); };
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    // A new Harness for each exercise leaves the random stream as the only thing carried from one
    // to the next.
    Harness h;
    // The answer must be queued before the generator runs and asks for the TAS; it is the 90 given
    // to makeClassExercises.
    h.keys("90<Enter>");
    generateAutoExercise(h.sys, draw);  // the screen's AUTO with its TAS question
    Exercise ex = h.sys.ex;
    EXPECT_EQ(ex.navexIdent, "##");
    // The screen leaves "##" as the ident. With the class's ident put in its place, the two files
    // must agree byte for byte.
    ex.navexIdent = classIdents()[i];
    EXPECT_EQ(made[i].fileName, "NAVEX" + classIdents()[i] + ".DTA");
    EXPECT_EQ(made[i].bytes, writeNavexFile(ex));
  }
}

TEST(ClassExercises, TheIdentsAndFileNames) {
  const std::vector<ClassExercise> made = makeClassExercises(kMostClassExercises, 120, 7);
  // Ten digits and 26 letters.
  ASSERT_EQ(made.size(), 36u);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i].fileName, "NAVEX" + classIdents()[i] + ".DTA");
    Exercise loaded;
    readNavexFile(made[i].bytes, made[i].fileName, loaded);
    EXPECT_EQ(loaded.navexIdent, classIdents()[i]);
    EXPECT_EQ(exerciseFileName("NAVEX", loaded.navexIdent), made[i].fileName);  // as the save names it
  }
}

// Over a few thousand exercises every rule of the generator holds, and the
// random values come with their chances.
TEST(ClassExercises, TheGeneratorsRulesHoldOverThousandsOfExercises) {
  std::map<int, int> legCounts, windSpeeds;
  std::set<int> windDirections;
  int exercises = 0, leftTurning = 0, rightTurning = 0;
  // Starting at 1e9 lets the first leg replace the shortest length.
  double largestTurn = 0, longestLeg = 0, shortestLeg = 1e9;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    for (const ClassExercise& made : makeClassExercises(kMostClassExercises, 90, seed)) {
      SCOPED_TRACE(made.fileName + " of seed " + std::to_string(seed));
      ++exercises;
      const RawExercise raw = parseRaw(made.bytes);
      // An ASSERT leaves the test at once, which keeps the indexing below within the nine fields.
      ASSERT_EQ(raw.general.size(), 9u);
      EXPECT_EQ(raw.general[1], "1");  // map scale: legs in NM
      EXPECT_EQ(raw.general[5], "90");
      EXPECT_EQ(raw.general[6], "\"00:00:00\"");
      EXPECT_EQ(raw.general[7], "5");
      EXPECT_EQ(raw.general[8], "4");

      const int n = std::stoi(raw.general[2]);
      ASSERT_TRUE(n >= 6 && n <= 8) << n;
      ASSERT_EQ(raw.legs.size(), static_cast<std::size_t>(n));
      ++legCounts[n];

      const int windFrom = std::stoi(raw.general[3]);
      EXPECT_TRUE(windFrom % 10 == 0 && windFrom >= 10 && windFrom <= 360) << windFrom;
      // stoi ignores leading zeros and whatever follows the digits, so the text is compared too:
      // "010" or "10.5" would fail here.
      EXPECT_EQ(raw.general[3], std::to_string(windFrom));
      windDirections.insert(windFrom);
      ++windSpeeds[std::stoi(raw.general[4])];

      // All legs come from one total of 90.0 to 99.9 NM: each between half
      // the average and the average, in tenths, plus 0.5.
      std::vector<double> lengths;
      for (const auto& leg : raw.legs) lengths.push_back(std::stod(leg[1]));
      bool someTotalFits = false;
      // The file does not hold the total, so all 100 candidates are tried until one fits every leg
      // at once.
      for (int tenths = 900; tenths <= 999 && !someTotalFits; ++tenths) {
        const double average = static_cast<double>(static_cast<float>(tenths / 10.0) / static_cast<float>(n));
        // For 90.0 NM in 6 legs the average is 15, so a leg lies from 75 / 10 + 0.5 = 8.0 to 150 /
        // 10 + 0.5 = 15.5 NM. The 1e-4 allows for decimal fractions that binary cannot hold
        // exactly.
        const double low = std::floor(5 * average) / 10 + 0.5 - 1e-4;
        const double high = std::floor(10 * average) / 10 + 0.5 + 1e-4;
        someTotalFits = std::all_of(lengths.begin(), lengths.end(), [&](double d) { return d >= low && d <= high; });
      }
      EXPECT_TRUE(someTotalFits) << made.bytes;
      for (double d : lengths) {
        EXPECT_NEAR(d * 10, std::round(d * 10), 1e-3) << d;  // tenths
        longestLeg = std::max(longestLeg, d);
        shortestLeg = std::min(shortestLeg, d);
      }

      // Whole-degree tracks, the first from 1 to 360, every turn one way and
      // of at most 150 degrees.
      std::vector<int> tracks;
      for (const auto& leg : raw.legs) {
        // stoi alone would take "90.5" as 90 and hide a track that is not whole.
        const bool digits = !leg[0].empty() && leg[0].size() <= 3 &&
                            std::all_of(leg[0].begin(), leg[0].end(), [](char c) { return c >= '0' && c <= '9'; });
        EXPECT_TRUE(digits) << leg[0];
        tracks.push_back(std::stoi(leg[0]));
        EXPECT_LE(tracks.back(), 360);
      }
      // Only the first track must be at least 1; the checks above let a later one be 0.
      EXPECT_GE(tracks[0], 1);
      bool left = false, right = false;
      for (std::size_t i = 1; i < tracks.size(); ++i) {
        // The % of a negative number is negative or zero in C++, hence the + 360. From 350 to 20,
        // -330 becomes 30, a right turn of 30 degrees; from 20 to 350, 330 becomes a left turn of
        // 30.
        const int clockwise = ((tracks[i] - tracks[i - 1]) % 360 + 360) % 360;
        // The same track again, or 360 followed by 0, is no turn and must not count for either
        // side.
        if (clockwise == 0) continue;
        const int turn = clockwise <= 180 ? clockwise : 360 - clockwise;
        EXPECT_LE(turn, 150) << tracks[i - 1] << " to " << tracks[i];
        largestTurn = std::max(largestTurn, static_cast<double>(turn));
        (clockwise <= 180 ? right : left) = true;
      }
      EXPECT_FALSE(left && right) << made.bytes;
      // An exercise without any turn would add to neither count.
      leftTurning += left ? 1 : 0;
      rightTurning += right ? 1 : 0;
      // Stops at the first exercise that breaks a rule, before thousands more can repeat the
      // message.
      if (HasFailure()) return;
    }
  }
  // 100 seeds with 36 exercises each. The chances below are reckoned from this count.
  ASSERT_EQ(exercises, 3600);

  // A count whose chance is p lies within 4.5 standard deviations of n p.
  auto expectChance = [&](int count, double p, const std::string& what) {
    // For p = 0.25 the mean is 900 and the deviation sqrt(675), about 26, so counts from 784 to
    // 1016 pass. The seeds are fixed, so the outcome does not vary from run to run.
    const double mean = exercises * p, sd = std::sqrt(exercises * p * (1 - p));
    EXPECT_NEAR(count, mean, 4.5 * sd) << what;
  };
  expectChance(legCounts[6], 0.25, "6 legs");
  expectChance(legCounts[7], 0.50, "7 legs");
  expectChance(legCounts[8], 0.25, "8 legs");
  // The chances add up to 1. A speed that never came up is read from the map as 0 and fails its
  // check.
  const std::map<int, double> speedChances = {{5, .15}, {10, .30}, {15, .25}, {20, .15}, {25, .10}, {30, .05}};
  int speeds = 0;
  for (const auto& [speed, p] : speedChances) {
    expectChance(windSpeeds[speed], p, std::to_string(speed) + " kts");
    speeds += windSpeeds[speed];
  }
  // An exercise with a speed outside the table would leave this sum short.
  EXPECT_EQ(speeds, exercises);  // no other speed
  // All of 10, 20 and so on to 360 have come up.
  EXPECT_EQ(windDirections.size(), 36u);
  expectChance(leftTurning, 0.5, "turning left");
  expectChance(rightTurning, 0.5, "turning right");
  // The checks in the loop hold the values inside their limits; these three show that the values
  // also come near them.
  EXPECT_GE(largestTurn, 148);  // turns reach up to 150 degrees
  EXPECT_LE(shortestLeg, 6.5);  // 90 NM in 8 legs: 6.1 NM and up
  EXPECT_GE(longestLeg, 16.5);  // 99.9 NM in 6 legs: up to 17.1 NM
}

// ---- The command ----

TEST(AutoCommand, TheSameSeedMakesTheSameFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("a"));
  std::filesystem::create_directory(dir.file("b"));
  std::filesystem::create_directory(dir.file("c"));
  const test::Run first = runKorvale(dir, "auto --count 36 --tas 90 --seed 20261225 --into a");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  std::string listed;
  for (const std::string& ident : classIdents()) listed += "a/NAVEX" + ident + ".DTA\n";
  // One path to a line in the order of the idents, with the folder as it was given.
  EXPECT_EQ(first.out, listed);

  // The same seed again, now with a slash after the folder, which must not change the files.
  const test::Run again = runKorvale(dir, "auto --count 36 --tas 90 --seed 20261225 --into b/");
  ASSERT_EQ(again.status, 0) << again.err;
  const test::Run other = runKorvale(dir, "auto --count 36 --tas 90 --seed 20261226 --into c");
  ASSERT_EQ(other.status, 0) << other.err;
  int differ = 0;
  for (const std::string& ident : classIdents()) {
    const std::string name = "NAVEX" + ident + ".DTA";
    EXPECT_EQ(dir.read("a/" + name), dir.read("b/" + name)) << name;
    differ += dir.read("a/" + name) != dir.read("c/" + name) ? 1 : 0;
  }
  // Even the neighbouring seed must change all 36 files.
  EXPECT_EQ(differ, 36);
  // The class's files load and compute.
  const test::Run plans = runKorvale(dir, "plan --csv a/NAVEX*.DTA");
  EXPECT_EQ(plans.status, 0) << plans.err;
}

// A folder whose name holds a newline (or another control character) is
// listed one file a line all the same: such names are quoted, with the
// control characters as their glyphs, in the listing and in the messages.
TEST(AutoCommand, AFolderNameWithControlCharactersIsQuotedInTheListing) {
  TempDir dir;
  const test::Run run = runKorvale(dir, "auto --count 2 --tas 90 --seed 1 --into \"$(printf 'cl\\nass\\033[2J')\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.exists("cl\nass\x1b[2J/NAVEX#0.DTA"));
  EXPECT_EQ(run.out, "\"cl\u25D9ass\u2190[2J/NAVEX#0.DTA\"\n\"cl\u25D9ass\u2190[2J/NAVEX#1.DTA\"\n");
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("made the folder \"cl\u25D9ass\u2190[2J\""), std::string::npos) << run.err;
}

TEST(AutoCommand, WithoutASeedTheClocksSeedIsShownAndMakesTheFilesAgain) {
  TempDir dir;
  const test::Run made = runKorvale(dir, "auto --count 5 --tas 75.4");
  ASSERT_EQ(made.status, 0) << made.err;
  // The standard output holds nothing but the names; the seed goes to the standard error.
  EXPECT_EQ(made.out, "NAVEX#0.DTA\nNAVEX#1.DTA\nNAVEX#2.DTA\nNAVEX#3.DTA\nNAVEX#4.DTA\n");  // the current directory
  std::smatch seed;
  // The \1 demands the same number again in the advice, so the seed shown and the seed to type
  // cannot differ.
  ASSERT_TRUE(std::regex_search(made.err, seed, std::regex("^korvale: seed ([0-9]+) \\(--seed \\1 makes")))
      << made.err;
  std::filesystem::create_directory(dir.file("again"));
  const test::Run again = runKorvale(dir, "auto --count 5 --tas 75.4 --into again --seed " + seed[1].str());
  ASSERT_EQ(again.status, 0) << again.err;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "NAVEX" + classIdents()[static_cast<std::size_t>(i)] + ".DTA";
    EXPECT_EQ(dir.read(name), dir.read("again/" + name));
  }
  // The TAS as accepted, stored as given (75 is a multiple of 5).
  EXPECT_EQ(fieldsOf(dir.read("NAVEX#0.DTA").substr(0, dir.read("NAVEX#0.DTA").find('\r')))[5],
            fileNumber(75.4f));
}

TEST(AutoCommand, AnExistingExerciseFileIsNeverReplaced) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("class"));
  dir.write("class/NAVEX#3.DTA", "last year's #3\r\n");
  // A name that differs only in case counts as taken.
  dir.write("class/navex#b.dta", "another case\r\n");
  // #B is the twelfth ident, so 12 is the smallest count that meets both files.
  const test::Run refused = runKorvale(dir, "auto --count 12 --tas 90 --seed 1 --into class");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("class/NAVEX#3.DTA, class/navex#b.dta are already there"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("wrote nothing"), std::string::npos) << refused.err;
  // Ten of the twelve names were free, yet none was written: the check covers the whole class
  // before the first file.
  EXPECT_EQ(filesIn(dir, "class"), (std::vector<std::string>{"NAVEX#3.DTA", "navex#b.dta"}));
  EXPECT_EQ(dir.read("class/NAVEX#3.DTA"), "last year's #3\r\n");

  // Up to #A nothing but #3 is in the way; without #3 the class is written,
  // and a second run over it replaces none of it.
  std::filesystem::remove(dir.file("class/NAVEX#3.DTA"));
  // Eleven exercises end at #A, so navex#b.dta may stay.
  const test::Run written = runKorvale(dir, "auto --count 11 --tas 90 --seed 1 --into class");
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string firstClass = dir.read("class/NAVEX#0.DTA");
  // The different seed matters: with seed 1 again, a replaced file would have the same bytes and
  // go unnoticed.
  const test::Run second = runKorvale(dir, "auto --count 11 --tas 90 --seed 2 --into class");
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find("class/NAVEX#0.DTA, class/NAVEX#1.DTA"), std::string::npos) << second.err;
  EXPECT_EQ(dir.read("class/NAVEX#0.DTA"), firstClass);
  // The eleven exercises and navex#b.dta.
  EXPECT_EQ(filesIn(dir, "class").size(), 12u);  // no temporary file left
}

TEST(AutoCommand, RefusalsAreUsageErrorsAndWriteNothing) {
  // Texts that are no number get another message than numbers out of range. A count too large for
  // 32 bits and a TAS of 401 nines, beyond the range of a double, must still be refused as out of
  // range; 18446744073709551616 is 2^64, one more than a 64-bit seed can hold.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--count 3 --tas 55", "korvale: --tas 55: TAS < 60 kts NOT ALLOWED\n"},
      {"--count 3 --tas 125", "korvale: --tas 125: TAS > 120 kts NOT ACCEPTED\n"},
      {"--count 3 --tas 62", "korvale: --tas 62: MULTIPLES OF 5 kts ONLY\n"},
      {"--count 3 --tas 62.5", "korvale: --tas 62.5: MULTIPLES OF 5 kts ONLY\n"},
      {"--count 3 --tas 77.5", "korvale: --tas 77.5: MULTIPLES OF 5 kts ONLY\n"},
      {"--count 3 --tas abc", "korvale: --tas needs a number of knots (60 to 120 in steps of 5), not 'abc'\n"},
      {"--count 3 --tas 90kts", "korvale: --tas needs a number of knots (60 to 120 in steps of 5), not '90kts'\n"},
      {"--count 37 --tas 90", "korvale: --count 37: from 1 to 36 exercises, one for each ident #0 to #9 and #A to #Z\n"},
      {"--count 0 --tas 90", "korvale: --count 0: from 1 to 36 exercises, one for each ident #0 to #9 and #A to #Z\n"},
      {"--count -3 --tas 90", "korvale: --count needs a whole number of exercises, not '-3'\n"},
      {"--count 99999999999 --tas 90",
       "korvale: --count 99999999999: from 1 to 36 exercises, one for each ident #0 to #9 and #A to #Z\n"},
      {"--count 3 --tas 9" + std::string(400, '9'), "korvale: --tas 9" + std::string(400, '9') + ": TAS > 120 kts NOT ACCEPTED\n"},
      {"--count 3", "korvale: auto needs --tas KTS\n"},
      {"--tas 90", "korvale: auto needs --count N\n"},
      {"--count 3 --tas 90 --seed x1", "korvale: --seed needs a whole number from 0 to 18446744073709551615, not 'x1'\n"},
      {"--count 3 --tas 90 --seed 18446744073709551616",
       "korvale: --seed needs a whole number from 0 to 18446744073709551615, not '18446744073709551616'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // A new folder for each case, which must still be empty after the refusal. Without --into the
    // files would have gone there.
    TempDir dir;
    const test::Run r = runKorvale(dir, "auto " + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(filesIn(dir).empty());
  }
  TempDir dir;
  const test::Run missing = runKorvale(dir, "auto --count 3 --tas 90 --into nowhere/class");
  // Status 1, not the 2 of a usage error: the arguments are good, but the parent folder does not
  // exist.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("--into nowhere/class: "), std::string::npos) << missing.err;
  EXPECT_TRUE(filesIn(dir).empty());
  // Here only the last folder is missing, and it is made. The seed is given so that the message
  // about the folder is all there is on the standard error.
  const test::Run made = runKorvale(dir, "auto --count 3 --tas 90 --seed 3 --into class");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "korvale: made the folder class\n");
  EXPECT_EQ(filesIn(dir, "class"), (std::vector<std::string>{"NAVEX#0.DTA", "NAVEX#1.DTA", "NAVEX#2.DTA"}));
  // The smallest count, the lowest TAS and the largest seed, 2^64 - 1, are all still accepted.
  const test::Run boundaries = runKorvale(dir, "auto --count 1 --tas 60 --seed 18446744073709551615");
  EXPECT_EQ(boundaries.status, 0) << boundaries.err;
}

}  // namespace
}  // namespace korvale
