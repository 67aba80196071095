/*
 * Plays scripted keys into the table of leg tracks and distances and checks its layout, typing
 * limits, stored values, arrow moves and closing. setUp prepares an exercise first, because the
 * table takes its number of legs and its distance unit from the record. typeLegs then feeds the
 * keys to the key loop or to the editor's steps, and tables that take a Drive expect the same from
 * both. currentField finds the cursor by its colours, and asks tells whether the final question is
 * on the screen.
 */
#include <gtest/gtest.h>

#include "entry/entry_test_support.h"
#include "entry/leg_table.h"
#include "core/numbers.h"
#include "core/screen_kit.h"

namespace korvale {
namespace {

using test::columnOf;
using test::Harness;

// An exercise of `legs` legs as the general data screen leaves it.
void setUp(Harness& h, int legs, float mapScale) {
  Exercise& ex = h.sys.ex;
  ex.navexIdent = "07";
  ex.legCount = static_cast<float>(legs);
  ex.mapScale = mapScale;
  // Scale 1 means distances are typed in nautical miles, so the factor is 1. Otherwise it is the
  // nautical miles for one map millimetre, about 0.27 at 500000.
  ex.nmPerMapUnit = mapScale == 1 ? 1 : mapScale / 1852000.0f;
  for (int leg = 1; leg <= 8; ++leg) {
    ex.legTrack[leg] = 0;
    ex.legTrackText[leg] = "000";
    ex.legMapDistance[leg] = 0;
    ex.legDistance[leg] = 0;
  }
}

bool typeLegs(Harness& h, const std::string& keys) { return test::runScreen(h, MenuFunction::New, keys, editLegTable); }

// The same screen driven through the editor's steps, one key at a time.
// True when the final question was answered Y.
bool stepLegs(Harness& h, const std::string& keys) {
  // runScreen is given the menu function, but this route has to set it before the screen is built.
  h.sys.run.currentFunction = MenuFunction::New;
  LegTableScreen screen(h.sys);
  screen.draw();
  return test::stepThrough(screen, h, keys);
}

// The tables below run both ways (see test::Drive).
using test::Drive;
using test::kDrives;
using test::nameOf;

bool typeLegs(Harness& h, const std::string& keys, Drive drive) {
  return drive == Drive::KeyLoop ? typeLegs(h, keys) : stepLegs(h, keys);
}

// The one field in the edit colours, as (row, column); (0, 0) when none.
std::pair<int, int> currentField(Harness& h) {
  std::pair<int, int> found{0, 0};
  // Leg n stands on row 2n + 3, so rows 5 to 19 cover legs 1 to 8. Column 35 is the track and
  // column 50 the distance.
  for (int row = 5; row <= 19; row += 2)
    for (int column : {35, 50})
      if (h.screen().attrAt(row, column) == test::editAttr(h.sys)) {
        // `found` is still (0, 0) unless an earlier field was in the edit colours too, so this
        // catches a field whose colours were not reset on leaving.
        EXPECT_EQ(found, std::make_pair(0, 0)) << "two current fields";
        found = {row, column};
      }
  return found;
}

bool asks(Harness& h) { return columnOf(h, 21, "ALL DATA CORRECT ? [Y/N]") == 28; }

TEST(LegTable, Layout) {
  Harness h;
  setUp(h, 8, 500000);
  h.sys.ex.legTrack[2] = 90;
  h.sys.ex.legMapDistance[2] = 74;
  typeLegs(h, "");
  EXPECT_EQ(columnOf(h, 3, "TT"), 36);
  EXPECT_EQ(columnOf(h, 3, "DIST"), 50);
  EXPECT_EQ(h.rowPart(5, 15, 25), "* LEG  1  *");
  EXPECT_EQ(h.rowPart(5, 35, 39), "  0.0");
  EXPECT_EQ(h.rowPart(5, 50, 57), "  0.0 mm");
  EXPECT_EQ(h.rowPart(7, 15, 25), "* LEG  2  *");
  EXPECT_EQ(h.rowPart(7, 35, 39), " 90.0");
  EXPECT_EQ(h.rowPart(7, 50, 57), " 74.0 mm");
  EXPECT_EQ(h.rowPart(19, 15, 25), "* LEG  8  *");
  EXPECT_EQ(columnOf(h, 21, "* LEG"), -1);
  // NEW: editing starts at once in the track of leg 1
  EXPECT_EQ(currentField(h), std::make_pair(5, 35));
}

TEST(LegTable, TypingAndItsLimits) {
  // A digit that takes the track over 360 is not shown, so 365 still reads 36.0, and the next key
  // starts afresh: 3655 leaves 5.0. Digits past the first decimal are typed but not displayed, and
  // one too many has the same effect, so 12.3456 ends as 6.0. Before an entry starts, letters and
  // function keys are ignored.
  struct Case {
    const char* keys;
    const char* shown;  // the track field of leg 1
  } cases[] = {
      {"2", "  2.0"},       {"27", " 27.0"},     {"270", "270.0"},   {"3", "  3.0"},
      {"36", " 36.0"},      {"365", " 36.0"},    {"3655", "  5.0"},  {"12.34", " 12.3"},
      {"12.345", " 12.3"},  {"12.3456", "  6.0"}, {"abc7", "  7.0"}, {"<F1>7", "  7.0"},
      {"7x", "  7.0"},      {"360", "360.0"},    {"361", " 36.0"},   {".5", "  0.5"},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      Harness h;
      setUp(h, 3, 500000);
      typeLegs(h, c.keys, drive);
      EXPECT_EQ(h.rowPart(5, 35, 39), c.shown) << c.keys << ", " << nameOf(drive);
      EXPECT_EQ(h.screen().attrAt(5, 35), test::editAttr(h.sys)) << c.keys << ", " << nameOf(drive);
    }
  }
}

TEST(LegTable, StoredTracks) {
  // A typed 0 becomes 360, but 0.3 stays 0 with the text 000, so the change to 360 looks at the
  // value before rounding. Halves round upwards here: 44.5 gives 45.
  struct Case {
    const char* typed;
    float track;
    const char* text;
  } cases[] = {
      {"0", 360, "360"},  {"44.5", 45, "045"}, {"7", 7, "007"},   {"0.3", 0, "000"},   {"360", 360, "360"},
      {"359.6", 360, "360"}, {"90", 90, "090"}, {"200", 200, "200"}, {"44.4", 44, "044"},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      Harness h;
      setUp(h, 3, 500000);
      typeLegs(h, std::string(c.typed) + "<Right>", drive);
      EXPECT_EQ(h.sys.ex.legTrack[1], c.track) << c.typed << ", " << nameOf(drive);
      EXPECT_EQ(h.sys.ex.legTrackText[1], c.text) << c.typed << ", " << nameOf(drive);
      // the move redraws the track with its stored value
      EXPECT_EQ(h.rowPart(5, 35, 39), formatPattern(c.track, "###.#")) << c.typed << ", " << nameOf(drive);
      EXPECT_EQ(h.screen().attrAt(5, 35), test::normalAttr(h.sys)) << c.typed << ", " << nameOf(drive);
    }
  }
}

TEST(LegTable, DroppedEntriesStoreNothing) {
  // An entry dropped for its size or length leaves the stored 17 alone, even though earlier digits
  // may still be on the screen. In 5-, only the minus is lost and 5 is stored.
  struct Case {
    const char* keys;
    float track;
  } cases[] = {
      {"365<Right>", 17}, {"12.345<Right>", 17}, {"1234<Right>", 17}, {"5-<Right>", 5}, {"<Right>1<Left>-3<Right>", 17},
  };
  for (const Case& c : cases) {
    Harness h;
    setUp(h, 3, 500000);
    h.sys.ex.legTrack[1] = 17;
    typeLegs(h, c.keys);
    EXPECT_EQ(h.sys.ex.legTrack[1], c.track) << c.keys;
  }
}

TEST(LegTable, FreeTypingTakesEveryKeyAfterTheFirstEntry) {
  Harness h;
  setUp(h, 3, 500000);
  h.sys.ex.legMapDistance[1] = 9;
  // "x" starts the distance entry after the move: its value is 0
  typeLegs(h, "5<Right>x5<Right>");
  EXPECT_EQ(h.sys.ex.legTrack[1], 5);
  EXPECT_EQ(h.sys.ex.legMapDistance[1], 0);
}

TEST(LegTable, StoredDistances) {
  // The map scale decides which array takes the distance: millimetres go to legMapDistance and
  // nautical miles to legDistance, and the other one stays 0 until the screen closes. The record
  // keeps the typed decimals while the field shows one, so 50.25 reads 50.3.
  Harness mm;
  setUp(mm, 3, 500000);
  typeLegs(mm, "<Right>50.25<Right>");
  EXPECT_EQ(mm.sys.ex.legMapDistance[1], 50.25f);
  EXPECT_EQ(mm.sys.ex.legDistance[1], 0);
  EXPECT_EQ(mm.rowPart(5, 50, 57), " 50.3 mm");

  Harness nm;
  setUp(nm, 2, 1);
  typeLegs(nm, "<Right>12.34<Right>");
  EXPECT_EQ(nm.sys.ex.legDistance[1], 12.34f);
  EXPECT_EQ(nm.sys.ex.legMapDistance[1], 0);
  EXPECT_EQ(nm.rowPart(5, 50, 59), " 12.3 n.m.");
}

TEST(LegTable, ArrowWalk) {
  // Right and Left pass through track and distance in turn and cross from one leg to the next,
  // while Up and Down keep the column. Left and Up have nowhere to go from the track of leg 1, so
  // the cursor stays.
  struct Case {
    const char* keys;
    std::pair<int, int> current;
  } cases[] = {
      {"", {5, 35}},
      {"<Right>", {5, 50}},
      {"<Right><Right>", {7, 35}},
      {"<Right><Right><Right><Right>", {9, 35}},
      {"<Right><Right><Left>", {5, 50}},
      {"<Right><Left>", {5, 35}},
      {"<Left>", {5, 35}},
      {"<Up>", {5, 35}},
      {"<Right><Up>", {5, 50}},
      {"<Down>", {7, 35}},
      {"<Down><Down>", {9, 35}},
      {"<Down><Down><Up>", {7, 35}},
      {"<Right><Down><Down>", {9, 50}},
      {"<Down><Left>", {5, 50}},
      {"5<Down>7<Up>", {5, 35}},
  };
  for (Drive drive : kDrives) {
    for (const Case& c : cases) {
      Harness h;
      setUp(h, 3, 500000);
      typeLegs(h, c.keys, drive);
      EXPECT_EQ(currentField(h), c.current) << c.keys << ", " << nameOf(drive);
      EXPECT_EQ(h.screen().row(), c.current.first) << c.keys << ", " << nameOf(drive);
      EXPECT_EQ(h.screen().column(), c.current.second) << c.keys << ", " << nameOf(drive);
      EXPECT_FALSE(asks(h)) << c.keys << ", " << nameOf(drive);
    }
  }
}

TEST(LegTable, UpOnLegOneStoresWithoutMoving) {
  Harness h;
  setUp(h, 3, 500000);
  typeLegs(h, "44.5<Up>");
  EXPECT_EQ(h.sys.ex.legTrack[1], 45);
  // the entry shows in the normal colours until the cursor moves
  EXPECT_EQ(h.rowPart(5, 35, 39), " 44.5");
  EXPECT_EQ(h.screen().attrAt(5, 35), test::normalAttr(h.sys));
}

TEST(LegTable, FinalQuestion) {
  for (Drive drive : kDrives) {
    // With 3 legs the question comes from Down on the last leg in either column, or from Right on
    // its distance.
    for (const char* toQuestion : {"<Down><Down><Down>", "<Right><Down><Down><Down>", "<Down><Down><Right><Right>"}) {
      Harness h;
      setUp(h, 3, 500000);
      typeLegs(h, toQuestion, drive);
      EXPECT_TRUE(asks(h)) << toQuestion << ", " << nameOf(drive);
    }
    // N returns to the same field, in the first-key wait, with the arrows armed;
    // the same arrow asks again.
    Harness n;
    setUp(n, 3, 500000);
    typeLegs(n, "<Down><Down><Down>N", drive);
    EXPECT_FALSE(asks(n)) << nameOf(drive);
    EXPECT_EQ(currentField(n), std::make_pair(9, 35)) << nameOf(drive);

    Harness again;
    setUp(again, 3, 500000);
    // Up stores the 8 and moves to leg 2. The first Down returns to leg 3 and the second asks
    // again.
    typeLegs(again, "<Down><Down><Down>Nx8<Up><Down><Down>", drive);
    EXPECT_EQ(again.sys.ex.legTrack[3], 8) << nameOf(drive);  // "x" was ignored by the first-key wait
    EXPECT_TRUE(asks(again)) << nameOf(drive);
  }
}

TEST(LegTable, ClosingCopiesNauticalMiles) {
  for (Drive drive : kDrives) {
    Harness h;
    setUp(h, 2, 1);
    // At scale 1 the typed miles go into legDistance, and only Y copies them to legMapDistance, so
    // both arrays hold 12.5 and 7 afterwards.
    EXPECT_TRUE(typeLegs(h, "90<Right>12.5<Right>180<Right>7<Right>Y", drive)) << nameOf(drive);
    EXPECT_EQ(h.sys.ex.legDistance[1], 12.5f) << nameOf(drive);
    EXPECT_EQ(h.sys.ex.legDistance[2], 7) << nameOf(drive);
    EXPECT_EQ(h.sys.ex.legMapDistance[1], 12.5f) << nameOf(drive);
    EXPECT_EQ(h.sys.ex.legMapDistance[2], 7) << nameOf(drive);
    EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Down)) << nameOf(drive);
    EXPECT_EQ(columnOf(h, 3, "DIST"), -1) << nameOf(drive);  // the background is back

    Harness mm;
    setUp(mm, 1, 250000);
    EXPECT_TRUE(typeLegs(mm, "90<Right>12.5<Right>Y", drive)) << nameOf(drive);
    EXPECT_EQ(mm.sys.ex.legMapDistance[1], 12.5f) << nameOf(drive);
    EXPECT_EQ(mm.sys.ex.legDistance[1], 0) << nameOf(drive);  // left to the computation
  }
}

TEST(LegTable, EightLegsLeaveRoomForTheQuestion) {
  Harness h;
  setUp(h, 8, 500000);
  // Seven of the arrows move from leg 1 to leg 8, and the eighth asks the question. Its window
  // starts on row 20, directly below leg 8 on row 19, so no leg is covered.
  typeLegs(h, "<Down><Down><Down><Down><Down><Down><Down><Down>");
  for (int leg = 1; leg <= 8; ++leg) EXPECT_EQ(columnOf(h, 2 * leg + 3, "* LEG"), 15) << leg;
  EXPECT_EQ(currentField(h), std::make_pair(19, 35));
  EXPECT_TRUE(asks(h));
  EXPECT_EQ(h.screen().charAt(20, 26), 0xC9);  // the window begins on row 20
}

TEST(LegTable, ChangeAsksFirst) {
  Harness h;
  setUp(h, 3, 500000);
  h.sys.ex.legTrack[1] = 360;
  h.sys.ex.legMapDistance[1] = 50;
  // The question is already open, so 5 and the arrow are ignored and the track keeps its 360.
  EXPECT_TRUE(test::runScreen(h, MenuFunction::Change, "5<Right>Y", editLegTable));
  EXPECT_EQ(h.sys.ex.legTrack[1], 360);
  EXPECT_EQ(h.rowPart(5, 35, 39), "360.0");
  EXPECT_EQ(h.rowPart(5, 50, 54), " 50.0");
  EXPECT_EQ(currentField(h), std::make_pair(0, 0));
  EXPECT_TRUE(asks(h));

  Harness n;
  setUp(n, 3, 500000);
  // N starts editing in the track of leg 1, where 9 is stored by the move to the distance.
  test::runScreen(n, MenuFunction::Change, "N9<Right>", editLegTable);
  EXPECT_EQ(n.sys.ex.legTrack[1], 9);
  EXPECT_EQ(currentField(n), std::make_pair(5, 50));
}

TEST(LegTable, TrapsAreDisarmedWhenAnExceptionLeavesTheScreen) {
  Harness h;
  setUp(h, 3, 500000);
  // The keys run out in the distance of leg 1 before the question is answered, so the result is
  // false and the arrows must still be disarmed.
  EXPECT_FALSE(typeLegs(h, "12<Right>"));
  EXPECT_FALSE(h.sys.io.keyboard.armed(Trap::Right));
}

}  // namespace
}  // namespace korvale
