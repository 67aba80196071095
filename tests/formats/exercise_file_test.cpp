// The exercise file format: exact bytes written, tolerant and safe reading.
#include "formats/exercise_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/fault.h"
#include "support/exercises.h"

namespace korvale {
namespace {

using test::kExampleFile;

// Leg entries start at index 1, so legs 1 to 3 here match a legCount of 3. The track texts and
// nmPerMapUnit are not set, since they are not written to the file and the reader derives them.
// Several tests change single fields of the returned copy, so a new value here also changes the
// bytes they expect.
Exercise exampleExercise() {
  Exercise ex;
  ex.navexIdent = "07";
  ex.mapScale = 50000;
  ex.legCount = 3;
  ex.windDirection = 270;
  ex.windSpeed = 15;
  ex.tas = 90;
  ex.takeOffTime = "10:30:00";
  ex.minutesToStart = 5;
  ex.minutesReturn = 10;
  ex.legTrack[1] = 45;
  ex.legMapDistance[1] = 123.5f;
  ex.legTrack[2] = 130;
  ex.legMapDistance[2] = 88;
  ex.legTrack[3] = 280;
  ex.legMapDistance[3] = 97;
  return ex;
}

TEST(ExerciseFile, ExampleIsWrittenByteForByte) { EXPECT_EQ(writeNavexFile(exampleExercise()), kExampleFile); }

// Up to 16 significant digits are written, so 359.9f shows the value the float really holds,
// 359.8999938964844. A value below one has no leading zero (.5, .25), a whole number has no
// decimal point, and negative values are written without complaint.
TEST(ExerciseFile, FractionalAndNegativeValuesAreWrittenAsStored) {
  Exercise ex = exampleExercise();
  ex.navexIdent = "A1";
  ex.mapScale = 1;
  ex.legCount = 2;
  ex.windDirection = -5;
  ex.windSpeed = 0.5f;
  ex.tas = 72.5f;
  ex.minutesToStart = -3;
  ex.minutesReturn = 0;
  ex.legTrack[1] = 359.9f;
  ex.legMapDistance[1] = 12.3f;
  ex.legTrack[2] = -10;
  ex.legMapDistance[2] = .25f;
  EXPECT_EQ(writeNavexFile(ex),
            "\"A1\",1,2,-5,.5,72.5,\"10:30:00\",-3,0\r\n"
            "359.8999938964844,12.30000019073486\r\n"
            "-10,.25\r\n");
}

// legCount alone decides how many leg lines follow: legs 2 and 3 still hold the example's values
// in both cases, yet are not written. The general line ends in CR LF even when no leg comes after
// it.
TEST(ExerciseFile, OneLegGivesTwoLinesAndNoLegsOneLine) {
  Exercise ex = exampleExercise();
  ex.legCount = 1;
  EXPECT_EQ(writeNavexFile(ex), "\"07\",50000,1,270,15,90,\"10:30:00\",5,10\r\n45,123.5\r\n");
  ex.legCount = 0;
  EXPECT_EQ(writeNavexFile(ex), "\"07\",50000,0,270,15,90,\"10:30:00\",5,10\r\n");
}

TEST(ExerciseFile, ReadingTheExampleSetsTheRecord) {
  Exercise ex;
  ex.legTrack[4] = 77;  // beyond legCount: untouched
  readNavexFile(kExampleFile, "NAVEX07", ex);
  EXPECT_EQ(ex.navexIdent, "07");
  EXPECT_EQ(ex.mapScale, 50000.0f);
  EXPECT_EQ(ex.legCount, 3.0f);
  EXPECT_EQ(ex.windDirection, 270.0f);
  EXPECT_EQ(ex.windSpeed, 15.0f);
  EXPECT_EQ(ex.tas, 90.0f);
  EXPECT_EQ(ex.takeOffTime, "10:30:00");
  EXPECT_EQ(ex.minutesToStart, 5.0f);
  EXPECT_EQ(ex.minutesReturn, 10.0f);
  EXPECT_EQ(ex.legTrack[1], 45.0f);
  // The text is made while reading, padded to three digits; the file itself holds just the number
  // 45.
  EXPECT_EQ(ex.legTrackText[1], "045");
  EXPECT_EQ(ex.legMapDistance[1], 123.5f);
  EXPECT_EQ(ex.legTrackText[2], "130");
  EXPECT_EQ(ex.legTrack[3], 280.0f);
  EXPECT_EQ(ex.legMapDistance[3], 97.0f);
  EXPECT_EQ(ex.legTrack[4], 77.0f);
  // This factor is derived from the map scale during reading: 50000 / 1852000 is about 0.027.
  EXPECT_EQ(ex.nmPerMapUnit, 50000.0f / 1852000.0f);
}

// Exact equality holds because 16 digits are more than the 9 a float needs to come back unchanged:
// 12.3f goes out as 12.30000019073486 and reads as the same float. 12.3 and 0.1 have no exact
// binary form, while -7.25 has one.
TEST(ExerciseFile, WrittenValuesReadBackExactly) {
  Exercise ex = exampleExercise();
  ex.legMapDistance[2] = 12.3f;
  ex.windSpeed = 0.1f;
  ex.minutesToStart = -7.25f;
  Exercise back;
  readNavexFile(writeNavexFile(ex), "x", back);
  EXPECT_EQ(back.legMapDistance[2], 12.3f);
  EXPECT_EQ(back.windSpeed, 0.1f);
  EXPECT_EQ(back.minutesToStart, -7.25f);
}

// Halves go up: 44.5 becomes 45, where rounding to even would give 44. 359.7 becomes 360 and is
// not turned into 0. The number and its text both show the rounded value.
TEST(ExerciseFile, TracksAreRoundedToWholeDegrees) {
  struct Case {
    const char* stored;
    float track;
    const char* text;
  } cases[] = {{"44.6", 45, "045"}, {"44.5", 45, "045"}, {"44.49", 44, "044"},
               {"359.7", 360, "360"}, {"5", 5, "005"}};
  for (const Case& c : cases) {
    Exercise ex;
    readNavexFile(std::string("\"07\",1,1,0,0,90,\"10:00:00\",0,0\r\n") + c.stored + ",10\r\n", "x", ex);
    EXPECT_EQ(ex.legTrack[1], c.track) << c.stored;
    EXPECT_EQ(ex.legTrackText[1], c.text) << c.stored;
    // A map scale of 1 gives a factor of exactly 1, not 1 / 1852000.
    EXPECT_EQ(ex.nmPerMapUnit, 1.0f);
  }
}

// Both records are checked by writing them again, which brings back CR LF and the final line end.
// Equal bytes therefore show that every field and leg was read, however the lines ended.
TEST(ExerciseFile, LineFeedsAloneAndMissingFinalLineEndAreAccepted) {
  Exercise a, b;
  readNavexFile("\"07\",50000,3,270,15,90,\"10:30:00\",5,10\n45,123.5\n130,88\n280,97\n", "x", a);
  readNavexFile("\"07\",50000,3,270,15,90,\"10:30:00\",5,10\r\n45,123.5\r\n130,88\r\n280,97", "x", b);
  EXPECT_EQ(writeNavexFile(a), kExampleFile);
  EXPECT_EQ(writeNavexFile(b), kExampleFile);
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The cases fail at different depths: with a leg line missing, the general line and two legs are
// good before the failure shows. Values may therefore not reach the caller's record until the
// whole file has passed.
TEST(ExerciseFile, BadFilesAreRefusedAndLeaveTheRecordAlone) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"leg line missing", "\"07\",50000,3,270,15,90,\"10:30:00\",5,10\r\n45,123.5\r\n130,88\r\n"},
      {"leg length missing", "\"07\",50000,1,270,15,90,\"10:30:00\",5,10\r\n45\r\n"},
      {"general field missing", "\"07\",50000,0,270,15,90,\"10:30:00\",5\r\n"},
      {"empty field", "\"07\",,0,270,15,90,\"10:30:00\",5,10\r\n"},
      {"text for a number", "\"07\",\"big\",0,270,15,90,\"10:30:00\",5,10\r\n"},
      {"trailing letters", "\"07\",50000,0,270x,15,90,\"10:30:00\",5,10\r\n"},
      {"nan count", "\"07\",50000,nan,270,15,90,\"10:30:00\",5,10\r\n"},
      {"negative count", "\"07\",50000,-1,270,15,90,\"10:30:00\",5,10\r\n"},
      {"twelve legs", "\"07\",50000,12,270,15,90,\"10:30:00\",5,10\r\n" + repeated("10,1\r\n", 12)},
      {"twelve and a half legs", "\"07\",50000,12.5,270,15,90,\"10:30:00\",5,10\r\n" + repeated("10,1\r\n", 12)},
      {"huge count", "\"07\",50000,1e9,270,15,90,\"10:30:00\",5,10\r\n"},
      {"number out of range", "\"07\",50000,0,1" + std::string(60, '0') + ",15,90,\"10:30:00\",5,10\r\n"},
      {"end of file mark", "\"07\",50000,1,270,15,90,\"10:30:00\",5,10\r\n\x1a"},
  };
  for (const Case& c : cases) {
    // The record starts with three legs, while several cases carry another count, such as 1 or 0.
    // If a refused read stored that count, the bytes compared at the end of the loop would differ.
    Exercise ex = exampleExercise();
    ex.legTrackText[1] = "045";
    Exercise before = ex;
    try {
      readNavexFile(c.bytes, "NAVEX07", ex);
      // This records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const Fault& f) {
      // Any code from errc::kInternal upwards will do here, but the place must be the name handed
      // to the reader.
      EXPECT_GE(f.code(), errc::kInternal) << c.what;
      EXPECT_EQ(f.place(), "NAVEX07") << c.what;
    }
    EXPECT_EQ(writeNavexFile(ex), writeNavexFile(before)) << c.what;
    EXPECT_EQ(ex.navexIdent, "07") << c.what;
  }
}

// A one-leg file with the given fields.
std::string oneLegFile(const std::string& ident, const std::string& scale, const std::string& time,
                       const std::string& track, const std::string& length) {
  // Ident and time are quoted, the numbers bare. An empty ident thus still gives a pair of quotes,
  // which can be read, whereas an empty number would leave nothing between its commas.
  return "\"" + ident + "\"," + scale + ",1,270,15,90,\"" + time + "\",5,10\r\n" + track + "," + length + "\r\n";
}

// Tracks are rounded before their range is checked: 360.4 becomes 360 and loads, 360.5 becomes 361
// and is refused as 361. Lengths are not rounded, so 360.5 is refused as it stands. Numbers are
// judged as floats, which is why 99999999999 is reported as 99999997952.
TEST(ExerciseFile, ValuesNoEntryScreenGivesAreRefusedWithTheirField) {
  struct Case {
    std::string bytes;
    const char* hint;  // empty: the file loads
  } cases[] = {
      // What the screens give, at its limits, loads.
      {oneLegFile("07", "1", "10:30:00", "45", "12.5"), ""},
      {oneLegFile("7", "50000", "10:30:00", "0", "0"), ""},
      {oneLegFile("", "500000", "", "360", "360"), ""},
      {oneLegFile("\x1b" "c", "250000.5", "23:59:00", "360.4", "-9999"), ""},
      {oneLegFile("07", "1", "10:30:00", "-9999", "0.3"), ""},
      // What they cannot give is refused, the field named.
      {oneLegFile("007", "1", "10:30:00", "45", "12.5"), "the ident has 3 characters, more than its 2"},
      {oneLegFile("07", "1", "10:30:00:00", "45", "12.5"), "the take-off time has 11 characters, more than its 8"},
      {oneLegFile("07", "1", std::string(300, '1'), "45", "12.5"),
       "the take-off time has 255 characters, more than its 8"},  // a text is read to 255
      {oneLegFile("07", "0", "10:30:00", "45", "12.5"), "the map scale 0 is not 1 or between 50000 and 500000"},
      {oneLegFile("07", "49999", "10:30:00", "45", "12.5"), "the map scale 49999 is not 1 or between"},
      {oneLegFile("07", "500001", "10:30:00", "45", "12.5"), "the map scale 500001 is not 1 or between"},
      {oneLegFile("07", "-50000", "10:30:00", "45", "12.5"), "the map scale -50000 is not 1 or between"},
      {oneLegFile("07", "1.5", "10:30:00", "45", "12.5"), "the map scale 1.5 is not 1 or between"},
      {oneLegFile("07", "1", "10:30:00", "99999999999", "12.5"),
       "the true track of leg 1 99999997952 is not between -9999 and 360"},
      {oneLegFile("07", "1", "10:30:00", "360.5", "12.5"), "the true track of leg 1 361 is not between"},
      {oneLegFile("07", "1", "10:30:00", "-10000", "12.5"), "the true track of leg 1 -10000 is not between"},
      {oneLegFile("07", "1", "10:30:00", "45", "360.5"), "the length of leg 1 360.5 is not between -9999 and 360"},
      {oneLegFile("07", "1", "10:30:00", "45", "-10000"), "the length of leg 1 -10000 is not between"},
      // Eleven legs fill the tables; a twelfth has no entry.
      {"\"07\",50000,12,270,15,90,\"10:30:00\",5,10\r\n" + repeated("10,1\r\n", 12),
       "the number of legs 12 is not between 0 and 11"},
      {"\"07\",50000,11.5,270,15,90,\"10:30:00\",5,10\r\n" + repeated("10,1\r\n", 12),
       "the number of legs 11.5 is not between 0 and 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Exercise ex;
    try {
      readNavexFile(c.bytes, "NAVEX07", ex);
      // Reached when the file loads; a case that expects a refusal has a hint and fails here.
      EXPECT_STREQ(c.hint, "");
    } catch (const Fault& f) {
      EXPECT_EQ(f.code(), errc::kBadFileMode);
      // With start 0, rfind can match only at the beginning, so this is a prefix test and a hint
      // may leave off the end of the message.
      EXPECT_EQ(f.hint().rfind(c.hint, 0), 0u) << f.hint();
      // An empty hint is a prefix of any message, so the check above would pass for a file that
      // ought to load. This one catches that refusal.
      EXPECT_NE(*c.hint, '\0') << f.hint();
      EXPECT_FALSE(ex.inMemory());
    }
  }
}

TEST(ExerciseFile, ElevenLegsFitTheTable) {
  std::string file = "\"11\",1,11,0,0,90,\"10:00:00\",0,0\r\n";
  for (int i = 1; i <= 11; ++i) file += std::to_string(i * 10) + "," + std::to_string(i) + "\r\n";
  Exercise ex;
  readNavexFile(file, "x", ex);
  EXPECT_EQ(ex.legs(), 11);
  EXPECT_EQ(ex.legTrack[11], 110.0f);
  EXPECT_EQ(writeNavexFile(ex), file);
}

TEST(ExerciseFile, FileNamesTakeTheLastTwoIdentCharacters) {
  struct Case {
    const char* kind;
    const char* ident;
    const char* name;
  } cases[] = {{"NAVEX", "07", "NAVEX07.DTA"}, {"IPEX", "07", "IPEX07.DTA"}, {"NAVEX", "7", "NAVEX7.DTA"},
               {"NAVEX", "107", "NAVEX07.DTA"}, {"NAVEX", "/", "NAVEX_.DTA"}, {"NAVEX", "..", "NAVEX__.DTA"},
               {"NAVEX", "a\\", "NAVEXa_.DTA"}, {"NAVEX", "*?", "NAVEX__.DTA"}, {"NAVEX", "x ", "NAVEXx .DTA"}};
  for (const Case& c : cases) EXPECT_EQ(exerciseFileName(c.kind, c.ident), c.name) << c.ident;
  // The extension is .DTA unless a third argument gives another.
  EXPECT_EQ(exerciseFileName("IPEX", "07", ".TMP"), "IPEX07.TMP");
}

// The rest of the file is not checked: the first text has a quoted third field, where
// readNavexFile wants the leg count, and the second has nothing after the ident.
TEST(ExerciseFile, IdentIsTheFirstQuotedField) {
  EXPECT_EQ(readExerciseIdent("\"07\",50000,\"SP\",0\r\n", "x"), "07");
  EXPECT_EQ(readExerciseIdent("\"12\"\n", "x"), "12");
  EXPECT_THROW(readExerciseIdent("", "x"), Fault);
}

}  // namespace
}  // namespace korvale
