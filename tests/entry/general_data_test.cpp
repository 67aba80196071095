/*
 * Plays scripted keys into the general data screen and checks what it draws, what it puts in the
 * exercise record, which entries it refuses and how it closes. A key string goes through typeNew,
 * either into the running key loop or, one key at a time, into the editor's steps; tables that
 * take a Drive expect the same result from both. keysToField supplies the keys up to the field
 * under test, and Stored describes the record expected afterwards. A value reaches the record when
 * an arrow key leaves its field, so cases about stored values end in an arrow.
 */
#include <gtest/gtest.h>

#include "app/menus.h"
#include "entry/entry_test_support.h"
#include "entry/general_data.h"
#include "entry/input_rules.h"
#include "core/screen_kit.h"

namespace korvale {
namespace {

using test::columnOf;
using test::Harness;

// Keys that lead from the ident of a new exercise to the field on `row`,
// giving the TAS on the way (it must be entered before it can be left).
std::string keysToField(int row) {
  // Fields stand on every second row, so r climbs by 2 from the ident and stops before `row`.
  // keysToField(11) gives three arrows and then 100 with a fourth, while keysToField(9) gives
  // three arrows and no TAS, so the caller arrives there with nothing typed.
  std::string keys;
  for (int r = field::kIdent; r < row; r += 2) keys += r == field::kTas ? "100<Right>" : "<Right>";
  return keys;
}

bool typeNew(Harness& h, const std::string& keys) { return test::runScreen(h, MenuFunction::New, keys, newExercise); }

// The same screen driven through the editor's steps, one key at a time,
// from the NEW defaults. True when the final question was answered Y.
bool stepNew(Harness& h, const std::string& keys) {
  // This route has to do by hand what the other one gets from runScreen and newExercise: the menu
  // function and the defaults must be in place before open() shows the record.
  h.sys.run.currentFunction = MenuFunction::New;
  setNewExerciseDefaults(h.sys.ex);
  GeneralDataScreen screen(h.sys);
  screen.open();
  return test::stepThrough(screen, h, keys);
}

// The tables below run both ways (see test::Drive).
using test::Drive;
using test::kDrives;
using test::nameOf;

bool typeNew(Harness& h, const std::string& keys, Drive drive) {
  return drive == Drive::KeyLoop ? typeNew(h, keys) : stepNew(h, keys);
}

// Both columns are inclusive, so 40 to 42 reads three characters.
std::string fieldText(Harness& h, int row, int from, int to) { return h.rowPart(row, from, to); }

TEST(GeneralData, NewOpensInEditingWithTheDefaults) {
  Harness h;
  typeNew(h, "");
  struct Row {
    // A unitColumn of 0 marks a field without a unit. Each value ends in column 42, so a
    // three-character number starts in column 40 and the six-character map scale in column 37.
    int row;
    const char* label;
    int unitColumn;
    const char* unit;
    int valueColumn;
    const char* value;
  } rows[] = {
      {3, "NAVEX IDENT/No", 0, "", 41, "00"},
      {5, "MAP SCALE", 35, "1:", 37, "     1"},
      {7, "NUMBER OF TURNING POINTS", 0, "", 40, "  0"},
      {9, "TAS", 45, "kts", 40, "  0"},
      {11, "WIND DIRECTION", 45, "deg", 40, "  0"},
      {13, "WIND SPEED", 45, "kts", 40, "  0"},
      {15, "TAKE-OFF TIME", 45, "[HH:MM]", 38, "00:00"},
      {17, "FLYING TIME TO STARTING POINT", 45, "min", 40, "  0"},
      {19, "FLYING TIME FOR RETURN FLIGHT", 45, "min", 40, "  0"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(columnOf(h, r.row, r.label), 5) << r.label;
    if (r.unitColumn) {
      EXPECT_EQ(columnOf(h, r.row, r.unit), r.unitColumn) << r.label;
    }
    EXPECT_EQ(fieldText(h, r.row, r.valueColumn, 42), r.value) << r.label;
    // Editing starts in the ident on row 3, so that row alone is expected in the edit colours.
    std::uint8_t expected = r.row == 3 ? test::editAttr(h.sys) : test::normalAttr(h.sys);
    EXPECT_EQ(h.screen().attrAt(r.row, 42), expected) << r.label;
  }
  // If the two attributes were equal, the colour checks above would pass whichever field was
  // current.
  EXPECT_NE(test::editAttr(h.sys), test::normalAttr(h.sys));
}

// What a field shows while typing: the limits, the blanking of the text
// fields and the right-aligned numbers.
TEST(GeneralData, FieldWhileTyping) {
  // A number that breaks its typing limit falls back to the stored value: 1200 in the TAS shows 0,
  // and a seventh digit in the map scale brings back 1. A text field that is full starts again
  // with the new key, so 12:345 leaves only the 5. Turning points 8 is still shown, because the
  // limit of 7 is applied when the field is left, while 12 is already dropped during typing.
  struct Case {
    const char* name;
    std::string keys;
    int row, from;
    const char* shown;
  } cases[] = {
      {"tas 1", keysToField(9) + "1", 9, 40, "  1"},
      {"tas 12", keysToField(9) + "12", 9, 40, " 12"},
      {"tas 120", keysToField(9) + "120", 9, 40, "120"},
      {"tas 1200 drops", keysToField(9) + "1200", 9, 40, "  0"},
      {"tas 95.4", keysToField(9) + "95.4", 9, 40, " 95"},
      {"turning points 8 shown", keysToField(7) + "8", 7, 40, "  8"},
      {"turning points 12 drops", keysToField(7) + "12", 7, 40, "  0"},
      {"map scale 123456", keysToField(5) + "123456", 5, 37, "123456"},
      {"map scale seven digits", keysToField(5) + "1234567", 5, 37, "     1"},
      {"wind direction 361 drops", keysToField(11) + "361", 11, 40, "  0"},
      {"wind speed 100 drops", keysToField(13) + "100", 13, 40, "  0"},
      {"minutes 60 drops", keysToField(17) + "60", 17, 40, "  0"},
      {"minus sign stays", keysToField(11) + "-5", 11, 40, " -5"},
      // On opening the ident's text is empty: the first key starts it afresh.
      {"ident on opening", "7", 3, 41, "7 "},
      // Arrived at with an arrow key the ident holds "00": 3 characters cut.
      {"ident arrival 7", "<Right><Left>7", 3, 41, "7 "},
      {"ident arrival 74", "<Right><Left>74", 3, 41, "74"},
      {"ident arrival third key", "<Right><Left>745", 3, 41, "5 "},
      {"take-off first key", keysToField(15) + "9", 15, 38, "9    "},
      {"take-off 9:3", keysToField(15) + "9:3", 15, 38, "9:3  "},
      {"take-off sixth key", keysToField(15) + "12:345", 15, 38, "5    "},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      Harness h;
      typeNew(h, c.keys, drive);
      std::string shown = c.shown;
      EXPECT_EQ(fieldText(h, c.row, c.from, c.from + static_cast<int>(shown.size()) - 1), shown)
          << c.name << ", " << nameOf(drive);
      EXPECT_EQ(h.screen().attrAt(c.row, c.from), test::editAttr(h.sys)) << c.name << ", " << nameOf(drive);
    }
  }
}

// The record after typing: fields not named keep the NEW defaults (the TAS
// is the 100 given on the way to fields below it).
struct Stored {
  std::string navexIdent = "00";
  float mapScale = 1;
  float turningPoints = 0;
  float tas = -1;  // -1: 100 when the field lies below the TAS, else 0
  float windDirection = 0;
  float windSpeed = 0;
  std::string takeOffTime = "00:00:00";
  float minutesToStart = 0;
  float minutesReturn = 0;
};

void expectStored(const Exercise& ex, int row, const Stored& s, const std::string& name) {
  // A TAS given in the case wins. Otherwise row 11 and below expect the 100 typed by keysToField,
  // and rows 3 to 9 expect the default 0, since the loop there stops before the TAS is entered.
  float tas = s.tas >= 0 ? s.tas : row > field::kTas ? 100.0f : 0.0f;
  EXPECT_EQ(ex.navexIdent, s.navexIdent) << name;
  EXPECT_EQ(ex.mapScale, s.mapScale) << name;
  EXPECT_EQ(ex.turningPoints, s.turningPoints) << name;
  EXPECT_EQ(ex.tas, tas) << name;
  EXPECT_EQ(ex.windDirection, s.windDirection) << name;
  EXPECT_EQ(ex.windSpeed, s.windSpeed) << name;
  EXPECT_EQ(ex.takeOffTime, s.takeOffTime) << name;
  EXPECT_EQ(ex.minutesToStart, s.minutesToStart) << name;
  EXPECT_EQ(ex.minutesReturn, s.minutesReturn) << name;
}

// Starts from the NEW defaults and lets the lambda change a field, so a case names only what
// differs from them.
template <typename Change>
Stored with(Change change) {
  Stored s;
  change(s);
  return s;
}

// Values typed into a field and left with an arrow key: taken into the
// record, or kept out of it by the limits while typing.
TEST(GeneralData, StoredValues) {
  // The TAS keeps its fraction in the record: 64.6 is stored as 64.6, although the test for
  // multiples of 5 accepts it as 65. A map scale dropped for its seventh digit leaves the default
  // 1. The take-off time gains a leading zero and seconds, so 9:30 becomes 09:30:00.
  struct Case {
    const char* name;
    int row;
    std::string typed;  // after the keys that lead to the field
    Stored stored;
  } cases[] = {
      {"ident", 3, "ab<Right>", with([](Stored& s) { s.navexIdent = "ab"; })},
      {"ident on up stores without moving", 3, "q<Up>", with([](Stored& s) { s.navexIdent = "q"; })},
      {"ident arrival untouched", 3, "<Right><Left><Right>", Stored{}},
      {"ident arrival appends", 3, "<Right><Left>7<Right><Left>4<Right>", with([](Stored& s) { s.navexIdent = "74"; })},
      {"map scale", 5, "250000<Right>", with([](Stored& s) { s.mapScale = 250000; })},
      {"map scale dropped keeps", 5, "1234567<Right>", Stored{}},
      {"tas 64.6 unrounded", 9, "64.6<Right>", with([](Stored& s) { s.tas = 64.6f; })},
      {"tas 95.4 unrounded", 9, "95.4<Right>", with([](Stored& s) { s.tas = 95.4f; })},
      {"tas 60", 9, "60<Right>", with([](Stored& s) { s.tas = 60; })},
      {"tas 120", 9, "120<Right>", with([](Stored& s) { s.tas = 120; })},
      {"turning points 7", 7, "7<Right>", with([](Stored& s) { s.turningPoints = 7; })},
      {"turning points negative", 7, "-2<Right>", with([](Stored& s) { s.turningPoints = -2; })},
      {"wind 360", 11, "360<Right>", with([](Stored& s) { s.windDirection = 360; })},
      {"wind -5", 11, "-5<Right>", with([](Stored& s) { s.windDirection = -5; })},
      {"wind speed 30", 13, "30<Right>", with([](Stored& s) { s.windSpeed = 30; })},
      {"take-off 9:30", 15, "9:30<Right>", with([](Stored& s) { s.takeOffTime = "09:30:00"; })},
      {"take-off 0930", 15, "0930<Right>", with([](Stored& s) { s.takeOffTime = "00:30:00"; })},
      {"take-off 12.45", 15, "12.45<Right>", with([](Stored& s) { s.takeOffTime = "12:45:00"; })},
      {"take-off 23.59", 15, "23.59<Right>", with([](Stored& s) { s.takeOffTime = "23:59:00"; })},
      {"take-off untouched", 15, "<Right>", Stored{}},
      {"minutes to start 30", 17, "30<Right>", with([](Stored& s) { s.minutesToStart = 30; })},
      {"minutes return 30", 19, "30<Right>", with([](Stored& s) { s.minutesReturn = 30; })},
      // Up from the last field goes back without the final question.
      {"minutes return on up", 19, "3<Up>", with([](Stored& s) { s.minutesReturn = 3; })},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      Harness h;
      typeNew(h, keysToField(c.row) + c.typed, drive);
      // The other fields are compared as well, so a value that landed in a neighbouring field
      // would fail the case.
      expectStored(h.sys.ex, c.row, c.stored, std::string(c.name) + ", " + nameOf(drive));
    }
  }
}

TEST(GeneralData, LeavingTheTasWithoutTyping) {
  // refused while tas is 0 ...
  Harness h;
  // keysToField(9) types no TAS, so the arrow tries to leave the field while its stored value is
  // still 0.
  typeNew(h, keysToField(9) + "<Right>");
  EXPECT_EQ(columnOf(h, 9, "TAS < 60 kts NOT ALLOWED"), 53);
  EXPECT_EQ(h.screen().attrAt(9, 42), test::editAttr(h.sys));
  EXPECT_EQ(h.machine.speaker.beeps, 1);
  // ... and moves on with a stored TAS (CHANGE with tas 90).
  Harness change;
  // CHANGE works on the record as it stands instead of setting the NEW defaults, so the test has
  // to fill in the fields itself.
  change.sys.ex.navexIdent = "07";
  change.sys.ex.takeOffTime = "10:00:00";
  change.sys.ex.legCount = 1;
  change.sys.ex.mapScale = 1;
  change.sys.ex.tas = 90;
  // N answers the question that CHANGE opens with and starts editing in the ident. The TAS is then
  // reached without typing, and its stored 90 passes both the limits and the test for multiples of
  // 5.
  test::runScreen(change, MenuFunction::Change, "N" + keysToField(9) + "<Right>", editGeneralData);
  EXPECT_EQ(change.screen().attrAt(11, 42), test::editAttr(change.sys));
  EXPECT_EQ(change.machine.speaker.beeps, 0);
}

// A stored ident is drawn as its text: a one-character ident covers column 41
// only, so column 42 keeps the blank the first key drew in the edit colours.
TEST(GeneralData, AOneCharacterIdentIsDrawnAsItsText) {
  struct Case {
    const char* keys;
    const char* shown;   // columns 41-42
    bool editAt41, editAt42;
  } cases[] = {
      {"7<Right>", "7 ", false, true},
      {"7<Right><Left>", "7 ", true, true},
      {"7<Right><Left><Right>", "7 ", false, true},
      {"74<Right>", "74", false, false},
      {"<Right>", "00", false, false},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.keys) + ", " + nameOf(drive);
      Harness h;
      typeNew(h, c.keys, drive);
      EXPECT_EQ(fieldText(h, 3, 41, 42), c.shown) << name;
      EXPECT_EQ(h.screen().attrAt(3, 41), c.editAt41 ? test::editAttr(h.sys) : test::normalAttr(h.sys)) << name;
      EXPECT_EQ(h.screen().attrAt(3, 42), c.editAt42 ? test::editAttr(h.sys) : test::normalAttr(h.sys)) << name;
    }
  }
  // CHANGE opens with the stored text alone on the background.
  Harness h;
  // A second machine that shows the background alone supplies the character and colours expected
  // in column 42, where the one-character ident must paint nothing.
  Harness background;
  drawBackground(background.sys);
  h.sys.ex.navexIdent = "7";
  h.sys.ex.takeOffTime = "10:00:00";
  h.sys.ex.legCount = 1;
  h.sys.ex.mapScale = 1;
  h.sys.ex.tas = 90;
  test::runScreen(h, MenuFunction::Change, "", editGeneralData);
  EXPECT_EQ(h.screen().charAt(3, 41), '7');
  EXPECT_EQ(h.screen().cell(3, 42).ch, background.screen().cell(3, 42).ch);
  EXPECT_EQ(h.screen().cell(3, 42).attr, background.screen().cell(3, 42).attr);
}

TEST(GeneralData, ArrivalRedrawsTheStoredTakeOffTime) {
  Harness h;
  // The typed 9.30 is stored as 09:30:00 on the way out. Coming back with Up draws the first five
  // characters of the stored text, so the field now reads 09:30 and no longer what was typed.
  typeNew(h, keysToField(15) + "9.30<Right><Up>");
  EXPECT_EQ(fieldText(h, 15, 38, 42), "09:30");
  EXPECT_EQ(h.screen().attrAt(15, 38), test::editAttr(h.sys));
  EXPECT_EQ(h.screen().attrAt(17, 40), test::normalAttr(h.sys));
}

// A refused entry: its message (text row and first column, frame corner),
// the record unchanged and the cursor still in the field.
struct Message {
  // The text position and the frame corner are checked separately, since the gap between them
  // differs: the scale lines start two or three columns to the right of their frame.
  int row;  // row of the text
  const char* text;
  int textColumn;
  int frameTop, frameLeft;
};

// The three scale lines belong to one window, so they stand on rows 4 to 6 but name the same
// corner, row 3 and column 51.
const Message kScale1{4, "SCALES BETWEEN 1:50000 AND", 53, 3, 51};
const Message kScale2{5, "1:500000 FOR INPUT IN mm,", 54, 3, 51};
const Message kScale3{6, "OR SCALE=1 FOR INPUT IN Nm", 53, 3, 51};
// The frame of this message begins in column 51 and that of the multiples message in column 50.
// TwoTasMessagesGoWithOneRemoval relies on this offset to see both windows at once.
const Message kTasBelow{9, "TAS < 60 kts NOT ALLOWED", 53, 8, 51};
const Message kTasAbove{9, "TAS > 120 kts NOT ACCEPTED", 52, 8, 50};
const Message kTasMultiple{9, "MULTIPLES OF 5 kts ONLY", 52, 8, 50};
const Message kTimeMessage{15, "NOT VALID TIME EXPRESSION", 53, 14, 50};

TEST(InputRules, RefusalsAndTheirMessages) {
  // Cases sit on both sides of each limit. 55 passes the test for multiples and fails only the
  // lower limit; 62.5 counts as 62, which lies between 60 and 120 but is no multiple of 5. A wind
  // speed of 37 breaks both of its rules, yet the message about multiples is the one expected,
  // with a single beep.
  struct Case {
    const char* name;
    int row;
    std::string typed;
    std::vector<Message> messages;  // empty: accepted
  };
  std::vector<Case> cases = {
      {"scale 1", 5, "1", {}},
      {"scale 50000", 5, "50000", {}},
      {"scale 500000", 5, "500000", {}},
      {"scale 0", 5, "0", {kScale1, kScale2, kScale3}},
      {"scale 49999", 5, "49999", {kScale1, kScale2, kScale3}},
      {"scale 500001", 5, "500001", {kScale1, kScale2, kScale3}},
      {"tp 7", 7, "7", {}},
      {"tp 8", 7, "8", {{7, "NOT MORE THAN 7 TP ALLOWED", 53, 6, 51}}},
      {"tp negative", 7, "-3", {}},
      {"tas 60", 9, "60", {}},
      {"tas 55 is a multiple of 5", 9, "55", {kTasBelow}},
      {"tas 125", 9, "125", {kTasAbove}},
      {"tas 62.5 rounds to 62", 9, "62.5", {kTasMultiple}},
      {"tas 64.6 rounds to 65", 9, "64.6", {}},
      {"tas empty while 0", 9, "", {kTasBelow}},
      {"wind 0", 11, "0", {}},
      {"wind 37", 11, "37", {{11, "MULTIPLES OF 5 DEG ONLY", 54, 10, 52}}},
      {"wind speed 30", 13, "30", {}},
      {"wind speed 35", 13, "35", {{13, ">30 kts NOT ALLOWED", 56, 12, 54}}},
      {"wind speed 33", 13, "33", {{13, "MULTIPLES OF 5 kts ONLY", 54, 12, 52}}},
      {"wind speed 37 both fail", 13, "37", {{13, "MULTIPLES OF 5 kts ONLY", 54, 12, 52}}},
      {"take-off 3 characters", 15, "930", {kTimeMessage}},
      {"take-off 24:00", 15, "24:00", {kTimeMessage}},
      {"take-off 23:60", 15, "23:60", {kTimeMessage}},
      {"take-off letters", 15, "ab:cd", {}},
      {"to start 30", 17, "30", {}},
      {"to start 31", 17, "31", {{17, ">30 MINUTES NOT ACCEPTED", 53, 16, 51}}},
      {"return 30", 19, "30", {}},
      {"return 31", 19, "31", {{19, ">30 MINUTES NOT ACCEPTED", 53, 18, 51}}},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + ", " + nameOf(drive);
      Harness h;
      typeNew(h, keysToField(c.row) + c.typed + "<Right>", drive);
      if (c.messages.empty()) {
        // accepted: the next field (or the final question) is current, nothing beeped
        if (c.row < field::kMinutesReturn) {
          EXPECT_EQ(h.screen().attrAt(c.row + 2, 42), test::editAttr(h.sys)) << name;
        } else {
          EXPECT_EQ(columnOf(h, 21, "ALL DATA CORRECT ? [Y/N]"), 28) << name;
        }
        EXPECT_EQ(h.machine.speaker.beeps, 0) << name;
        continue;
      }
      for (const Message& m : c.messages) {
        EXPECT_EQ(columnOf(h, m.row, m.text), m.textColumn) << name << ": " << m.text;
        EXPECT_EQ(h.screen().charAt(m.frameTop, m.frameLeft), 0xC9) << name << ": " << m.text;  // ╔
      }
      // The beep goes with the window and not with the line of text, so the three scale lines
      // still make one beep. A TAS of 57 opens two windows and therefore has its own test.
      EXPECT_EQ(h.machine.speaker.beeps, 1) << name;
      EXPECT_EQ(h.screen().attrAt(c.row, 42), test::editAttr(h.sys)) << name;
      if (c.row < field::kMinutesReturn) {
        EXPECT_EQ(h.screen().attrAt(c.row + 2, 42), test::normalAttr(h.sys)) << name;
      }
      // A refused value must not reach the record. For a field below the TAS this still expects
      // the 100 typed on the way, and for the TAS itself the default 0.
      expectStored(h.sys.ex, c.row, Stored{}, name);
    }
  }
}

TEST(InputRules, WindSpeedModeA) {
  // Under these settings the multiples test does not apply: 12 is accepted and stored, and 33 gets
  // the limit message where the table above expects the one about multiples.
  struct Case {
    const char* typed;
    const char* message;  // nullptr: accepted
    float stored;
  } cases[] = {{"33", ">30 kts NOT ALLOWED", 0}, {"12", nullptr, 12}, {"35", ">30 kts NOT ALLOWED", 0}};
  for (const Case& c : cases) {
    Harness h(false);
    // The explicit startUp comes after the write, so that SETUP2.KVL is already in the directory
    // when the system starts.
    h.dir.write("SETUP2.KVL", "A\r\n72\r\n0\r\nA\r\n");
    startUp(h.sys);
    typeNew(h, keysToField(13) + c.typed + "<Right>");
    if (c.message) {
      EXPECT_EQ(columnOf(h, 13, c.message), 56) << c.typed;
    } else {
      EXPECT_EQ(h.screen().attrAt(15, 42), test::editAttr(h.sys)) << c.typed;
    }
    EXPECT_EQ(h.sys.ex.windSpeed, c.stored) << c.typed;
  }
}

// TAS 57 fails two tests: two windows at their two centres, the second drawn
// without saving the screen, so that one removal takes both away.
TEST(InputRules, TwoTasMessagesGoWithOneRemoval) {
  const std::string toTas = keysToField(9);
  Harness before;  // the screen just before the first window
  // No arrow follows, so 57 is still being typed and no window is open. The field reads the same
  // as in the second run, which lets the saved image be compared byte for byte.
  typeNew(before, toTas + "57");

  Harness h;
  typeNew(h, toTas + "57<Right>");
  EXPECT_EQ(h.machine.speaker.beeps, 2);
  EXPECT_EQ(columnOf(h, 9, "MULTIPLES OF 5 kts ONLY"), 52);
  EXPECT_EQ(h.screen().charAt(8, 50), 0xC9);  // ╔ of the second window (centre 62)
  EXPECT_EQ(h.screen().charAt(8, 76), 0xBB);  // ╗ of the second window
  // The second frame spans columns 50 to 76 and so leaves column 78 of the first frame uncovered.
  // Seeing both right-hand corners proves that the first window was not removed before the second
  // was drawn.
  EXPECT_EQ(h.screen().charAt(8, 78), 0xBB);  // ╗ of the first window (centre 64)
  EXPECT_EQ(h.screen().charAt(10, 78), 0xBC);  // ╝ of the first window
  // G.BLD holds the screen from before the first window.
  EXPECT_EQ(decodeScreenImage(h.dir.read("G.BLD"), "G.BLD"),
            before.screen().bytes(kScreenSaveOffset, kScreenSaveBytes));

  Harness next;
  // The new entry 60 passes both tests. Typing it takes the windows away and deletes G.BLD, and
  // the arrow then moves on to the wind direction.
  typeNew(next, toTas + "57<Right>60<Right>");
  EXPECT_EQ(next.sys.ex.tas, 60);
  EXPECT_FALSE(next.dir.exists("G.BLD"));
  // Rows 8 to 10 are those the two windows covered. The comparison starts at column 45 because the
  // value in columns 40 to 42 differs by now, 60 against 57.
  for (int r = 8; r <= 10; ++r) EXPECT_EQ(next.rowPart(r, 45, 80), before.rowPart(r, 45, 80)) << r;
  EXPECT_EQ(next.screen().attrAt(11, 42), test::editAttr(next.sys));
}

TEST(InputRules, ArrowWithoutNewTypingAfterARefusalStays) {
  Harness h;
  // The first arrow is refused with a beep. The Right and Down after it follow no new typing, so
  // they neither move the cursor nor beep a second time.
  typeNew(h, keysToField(11) + "37<Right><Right><Down>");
  EXPECT_EQ(h.machine.speaker.beeps, 1);
  EXPECT_EQ(columnOf(h, 11, "MULTIPLES OF 5 DEG ONLY"), 54);
  EXPECT_EQ(h.screen().attrAt(11, 42), test::editAttr(h.sys));
  EXPECT_EQ(h.screen().attrAt(13, 42), test::normalAttr(h.sys));
}

TEST(InputRules, MultipleOf5) {
  // The value is rounded to a whole number first, and a half goes to the even neighbour. 0.5
  // becomes 0 and counts as a multiple, while 4.5 becomes 4 and does not; rounding halves upwards
  // would reverse both results. 64.6 becomes 65 and 95.4 becomes 95, so both pass.
  struct Case {
    float value;
    bool multiple;
  } cases[] = {{0, true},      {5, true},     {55, true},     {-5, true},   {-7, false},  {62.5f, false},
               {77.5f, false}, {64.6f, true}, {95.4f, true},  {0.5f, true}, {4.5f, false}, {-0.5f, true},
               {37, false}};
  for (const Case& c : cases) EXPECT_EQ(isMultipleOf5(c.value), c.multiple) << c.value;
}

TEST(GeneralData, FinalQuestion) {
  for (Drive drive : kDrives) {
    // N keeps the cursor in the last field; a new entry there asks again.
    Harness h;
    typeNew(h, keysToField(19) + "<Down>N7<Right>", drive);
    EXPECT_EQ(h.sys.ex.minutesReturn, 7) << nameOf(drive);
    EXPECT_EQ(columnOf(h, 21, "ALL DATA CORRECT ? [Y/N]"), 28) << nameOf(drive);

    Harness n;
    typeNew(n, keysToField(19) + "<Down>N", drive);
    // columnOf gives -1 when the text is not on the row. Answering N must remove the window
    // together with its saved screen G.BLD.
    EXPECT_EQ(columnOf(n, 21, "ALL DATA CORRECT ? [Y/N]"), -1) << nameOf(drive);
    EXPECT_EQ(n.screen().attrAt(19, 42), test::editAttr(n.sys)) << nameOf(drive);
    EXPECT_FALSE(n.dir.exists("G.BLD")) << nameOf(drive);
  }
}

TEST(GeneralData, ClosingSetsLegCountAndMapUnit) {
  // legCount is the turning points plus 1, so 2 gives 3, 7 gives 8 and -3 gives -2. The cases that
  // type a scale or turning points supply the first two arrows themselves, and substr(14) cuts
  // those two from keysToField(19), as "<Right>" has 7 characters.
  struct Case {
    std::string keys;
    // Nautical miles for one millimetre on the map: 1852000 mm make a nautical mile, so a scale of
    // 500000 gives about 0.27. Scale 1 means input in nautical miles, and the factor is then 1.
    float legCount, nmPerMapUnit;
  } cases[] = {
      {keysToField(19) + "<Right>xY", 1, 1},
      {"<Right>500000<Right>2" + keysToField(19).substr(14) + "<Right>Y", 3, 500000 / 1852000.0f},
      {"<Right>50000<Right>7" + keysToField(19).substr(14) + "<Right>Y", 8, 50000 / 1852000.0f},
      {"<Right><Right>-3" + keysToField(19).substr(14) + "<Right>Y", -2, 1},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      Harness h;
      EXPECT_TRUE(typeNew(h, c.keys, drive)) << c.keys << ", " << nameOf(drive);
      EXPECT_EQ(h.sys.ex.legCount, c.legCount) << c.keys << ", " << nameOf(drive);
      EXPECT_EQ(h.sys.ex.nmPerMapUnit, c.nmPerMapUnit) << c.keys << ", " << nameOf(drive);
      // Closing a NEW exercise leaves no key behind, whereas a Y given at once under CHANGE stays
      // in commandBuffer, as ChangeAsksFirst expects.
      EXPECT_TRUE(h.sys.run.commandBuffer.empty());
      // An arrow trap that stayed armed would outlive the screen that handles it.
      EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Right));
      // the background is back
      EXPECT_EQ(columnOf(h, 3, "NAVEX IDENT/No"), -1);
    }
  }
}

TEST(GeneralData, ChangeAsksFirst) {
  Harness h;
  Exercise& ex = h.sys.ex;
  ex.navexIdent = "12";
  ex.mapScale = 250000;
  ex.nmPerMapUnit = 0.125f;  // deliberately not matching: Y must not recompute it
  ex.legCount = 4;
  ex.tas = 90;
  ex.windDirection = 270;
  ex.windSpeed = 15;
  ex.takeOffTime = "09:45:00";
  ex.minutesToStart = 6;
  ex.minutesReturn = 3;
  // The question stands from the start, so x, the arrow and 7 are ignored and cannot reach a
  // field. The Y then closes the screen without any editing.
  EXPECT_TRUE(test::runScreen(h, MenuFunction::Change, "x<Right>7Y", editGeneralData));
  EXPECT_EQ(ex.legCount, 4);
  // The test never sets turningPoints: opening CHANGE derives it from legCount, so 4 legs give 3.
  EXPECT_EQ(ex.turningPoints, 3);
  EXPECT_EQ(ex.nmPerMapUnit, 0.125f);
  EXPECT_EQ(ex.navexIdent, "12");
  EXPECT_EQ(h.sys.run.commandBuffer, "Y");
  // the filled screen stands under the question
  EXPECT_EQ(h.rowPart(3, 41, 42), "12");
  EXPECT_EQ(h.rowPart(5, 37, 42), "250000");
  EXPECT_EQ(h.rowPart(7, 40, 42), "  3");
  EXPECT_EQ(h.rowPart(9, 40, 42), " 90");
  EXPECT_EQ(h.rowPart(15, 38, 42), "09:45");
  EXPECT_EQ(columnOf(h, 21, "ALL DATA CORRECT ? [Y/N]"), 28);
  // No field was entered, so the ident keeps the normal colours.
  EXPECT_EQ(h.screen().attrAt(3, 41), test::normalAttr(h.sys));
}

TEST(GeneralData, ChangeOfTurningPointsLeavesTheLegs) {
  Harness h;
  Exercise& ex = h.sys.ex;
  ex.navexIdent = "12";
  ex.mapScale = 1;
  ex.legCount = 4;
  ex.tas = 90;
  ex.takeOffTime = "09:45:00";
  // Legs 5 and 6 lie beyond the present count of 4. They are filled as well, to show that raising
  // the count to 6 uncovers the old values and does not reset them.
  for (int leg = 1; leg <= 6; ++leg) ex.legTrack[leg] = static_cast<float>(10 * leg);
  // After N, two arrows reach the turning points and 5 is typed. Of the seven arrows that follow,
  // the first stores it, five pass the stored values below and the last one asks the final
  // question.
  test::runScreen(h, MenuFunction::Change, "N<Right><Right>5<Right><Right><Right><Right><Right><Right><Right>Y", editGeneralData);
  EXPECT_EQ(ex.legCount, 6);
  EXPECT_EQ(ex.tas, 90);
  EXPECT_EQ(ex.takeOffTime, "09:45:00");
  for (int leg = 1; leg <= 6; ++leg) EXPECT_EQ(ex.legTrack[leg], 10.0f * leg);
}

TEST(GeneralData, NewClearsEightLegs) {
  Harness h;
  Exercise& ex = h.sys.ex;
  // Filling 11 legs with values other than the defaults makes visible where the clearing stops.
  for (int leg = 1; leg <= 11; ++leg) {
    ex.legTrack[leg] = 99;
    ex.legTrackText[leg] = "099";
    ex.legMapDistance[leg] = 9;
    ex.legDistance[leg] = 9;
  }
  // Two turning points make only 3 legs, yet legs 1 to 8 must be cleared, 8 being the count that
  // the limit of 7 turning points allows.
  EXPECT_TRUE(typeNew(h, "<Right><Right>2" + keysToField(19).substr(14) + "<Right>Y"));
  EXPECT_EQ(ex.legCount, 3);
  for (int leg = 1; leg <= 8; ++leg) {
    EXPECT_EQ(ex.legTrack[leg], 0) << leg;
    EXPECT_EQ(ex.legTrackText[leg], "000") << leg;
    EXPECT_EQ(ex.legMapDistance[leg], 0) << leg;
    EXPECT_EQ(ex.legDistance[leg], 0) << leg;
  }
  // Leg 9 lies past the cleared range and keeps its old value.
  EXPECT_EQ(ex.legTrack[9], 99);
}

TEST(GeneralData, TrapsAreDisarmedWhenAnExceptionLeavesTheScreen) {
  Harness h;
  // The keys end with the map scale current and the final question unanswered, so the result is
  // false. The traps have to be disarmed on this way out too, not only after Y.
  EXPECT_FALSE(typeNew(h, "07<Right>"));
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Up));
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Down));
}

}  // namespace
}  // namespace korvale
