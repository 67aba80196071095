/*
 * Checks how FieldReader cuts a text into numbers and texts, and how readSettings builds a
 * Settings from two files of such values. The reader tests walk one buffer in order, so each
 * expectation depends on where the read before it stopped. The settings tests write SETUP1.KVL and
 * SETUP2.KVL into a temporary directory read through HostFiles. Values that run out, or a missing
 * file, must surface as a Fault.
 */
#include "core/field_reader.h"

#include <gtest/gtest.h>

#include "platform/fault.h"
#include "core/settings.h"
#include "support/test_support.h"

namespace korvale {
namespace {

TEST(FieldReader, NumbersEndAtCommaBlankOrLineEnd) {
  FieldReader r("1,2 3\r\n\r\n4.5x\n-6", "t");
  EXPECT_EQ(r.readNumber(), 1);
  EXPECT_EQ(r.readNumber(), 2);
  EXPECT_EQ(r.readNumber(), 3);
  EXPECT_EQ(r.readNumber(), 0);  // the empty line is a value
  EXPECT_EQ(r.readNumber(), 4.5);
  // The x spoils the field but its leading 4.5 is still returned. The flag speaks of the latest
  // read alone, so the -6 sets it back.
  EXPECT_FALSE(r.lastNumberWellFormed());
  EXPECT_EQ(r.readNumber(), -6);
  EXPECT_TRUE(r.lastNumberWellFormed());
  try {
    r.readNumber();
    FAIL() << "read past the end";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code(), errc::kInputPastEnd);
  }
}

TEST(FieldReader, TextsQuotedOrToTheNextCommaOrLineEnd) {
  FieldReader r("\"07\",50000\r\nT \r\n  \"a,b\"\r\n\r\nx,y", "t");
  EXPECT_EQ(r.readText(), "07");
  EXPECT_EQ(r.readNumber(), 50000);
  EXPECT_EQ(r.readText(), "T ");  // trailing blank kept
  // Blanks before the opening quote are skipped, and the comma inside the quotes does not end the
  // text.
  EXPECT_EQ(r.readText(), "a,b");
  EXPECT_EQ(r.readText(), "");
  EXPECT_EQ(r.readText(), "x");
  EXPECT_EQ(r.readText(), "y");
}

class SettingsFiles : public ::testing::Test {
 protected:
  // Declared before files, whose initialiser calls dir.path(); members are built in this order.
  test::TempDir dir;
  HostFiles files{dir.path(), {}};
};

TEST_F(SettingsFiles, OneValuePerLineOrCommasGiveTheSameSettings) {
  dir.write("SETUP1.KVL", "15\r\n1\r\n0\r\n0\r\n0\r\n3\r\n14\r\n15\r\n2\r\n4\r\n");
  dir.write("SETUP2.KVL", "T\r\n66\r\n9\r\nA\r\n");
  Settings a = readSettings(files);
  dir.write("SETUP1.KVL", "15,1,0,0,0,3,14,15,2,4\r\n");
  Settings b = readSettings(files);
  EXPECT_EQ(a.normalForeground, b.normalForeground);
  EXPECT_EQ(a.warningBackground, b.warningBackground);
  EXPECT_EQ(b.cursorBlockForeground, 14);
  EXPECT_EQ(a.pageFeedMode, "T");
  EXPECT_EQ(a.pageLength, 66);
  EXPECT_EQ(a.windSpeedMode, "A");
}

TEST_F(SettingsFiles, ValuesAsWrittenAndColoursRoundedHalfToEven) {
  dir.write("SETUP1.KVL", "4.5\n5.5\n99\n-3\n0\n3\n14\n15\n2\n4\n");
  dir.write("SETUP2.KVL", "\"A\"\n72\n\nB\n");
  Settings s = readSettings(files);
  // A tie goes to the even neighbour: 4.5 gives 4 and 5.5 gives 6, where rounding half up would
  // give 5 for the first.
  EXPECT_EQ(colour(s.normalForeground), 4);
  EXPECT_EQ(colour(s.normalBackground), 6);
  EXPECT_EQ(s.pageFeedMode, "A");
  EXPECT_EQ(s.windSpeedMode, "B");
  dir.write("SETUP2.KVL", "T \n72\n0\na\n");
  s = readSettings(files);
  EXPECT_EQ(s.pageFeedMode, "T ");  // neither "T" nor "A"
  EXPECT_EQ(s.windSpeedMode, "a");
}

TEST_F(SettingsFiles, MissingOrShortFileIsAFaultWithAHint) {
  dir.write("SETUP2.KVL", "A\n72\n0\nM\n");
  try {
    readSettings(files);
    FAIL();
  } catch (const Fault& f) {
    EXPECT_EQ(f.code(), errc::kFileNotFound);
    EXPECT_NE(f.place().find("SETUP1.KVL"), std::string::npos);
    EXPECT_NE(f.hint().find("korvale init"), std::string::npos);
  }
  // The file now exists but holds three values, so the fault changes from not found to input past
  // the end.
  dir.write("SETUP1.KVL", "15\n1\n0\n");
  try {
    readSettings(files);
    FAIL();
  } catch (const Fault& f) {
    EXPECT_EQ(f.code(), errc::kInputPastEnd);
    EXPECT_NE(f.hint().find("korvale init"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvale
