// The flight-plan screen of long plans, loaded by SELECT: every line is
// printed whole, blanks between its texts, so the rule of the background
// (row 23) never shows inside a line, also once the screen has scrolled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

using test::repeated;

// A NAVEX file in NM (map scale 1): wind 270/20, TAS 100, take-off 10:00:00.
std::string navexFile(const std::string& ident, const std::vector<int>& tracks) {
  static const char* lengths[] = {"12.5", "8", "15.3", "9.9", "20", "6.4", "11", "14.2"};
  std::string file = "\"" + ident + "\",1," + std::to_string(tracks.size()) + ",270,20,100,\"10:00:00\",5,4\r\n";
  for (std::size_t i = 0; i < tracks.size(); ++i) file += std::to_string(tracks[i]) + "," + lengths[i] + "\r\n";
  return file;
}

TEST(PlanScreenLinesScenario, TheBackgroundRuleNeverShowsInsideALine) {
  const std::string rule = "─";
  struct Case {
    const char* what;
    std::vector<int> tracks;
    int lastLegRow, totalRow;
    int wholeRuleRow;  // the rule row left as the background drew it, or 0
    int ruleTailRow;   // the row of the line printed over the rule, or 0
  } cases[] = {
      {"11 lines: the total on the rule's row", {10, 200, 210, 30, 40, 50, 240, 250}, 21, 23, 0, 23},
      {"12 lines: the empty line leaves the rule, the total below", {10, 200, 20, 210, 220, 230, 240, 60}, 22, 24,
       23, 0},
      {"13 lines: the last leg over the rule, then one row up", {10, 200, 20, 210, 30, 40, 230, 240}, 22, 24, 0,
       22},
      {"15 lines: leg 7 over the rule, scrolled by three", {10, 200, 10, 200, 10, 200, 10, 200}, 22, 24, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.dir.write("A/NAVEX07.DTA", navexFile("07", c.tracks));
    h.keys("<F3><Enter><Enter>");
    h.runMenusUntilScriptEnds();
    ASSERT_TRUE(h.screen().softKeysShown());

    EXPECT_EQ(h.rowPart(c.lastLegRow, 5, 7), " 8 ");
    EXPECT_EQ(h.rowPart(c.totalRow, 20, 38), "N.m. TOTAL DISTANCE");
    EXPECT_EQ(h.rowPart(c.totalRow, 60, 67), h.sys.ex.landingTime);
    // The texts of every line reach column 67 at most; up to there no rule.
    for (int r = 2; r <= 24; ++r) {
      if (r == c.wholeRuleRow) {
        EXPECT_EQ(h.rowPart(r, 1, 80), repeated(rule, 80));
        continue;
      }
      EXPECT_EQ(h.rowPart(r, 1, 67).find(rule), std::string::npos) << "row " << r << ": " << h.row(r);
    }
    // Printing ends with the text: the rule right of a line's last text stays.
    if (c.ruleTailRow) {
      EXPECT_EQ(h.rowPart(c.ruleTailRow, 68, 80), repeated(rule, 13));
    }
  }
}

}  // namespace
}  // namespace korvale
