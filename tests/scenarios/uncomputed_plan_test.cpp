// An exercise whose plan could not be computed stays in memory (CHANGE can
// mend it), but it has no plan to print or mark: PRINT, FORM and FP.PEN show
// the refusal of the computation again and nothing reaches the printer.
#include <gtest/gtest.h>

#include <string>

#include "formats/exercise_file.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

const std::string kSoftKeyLine = "1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ";

// Stored by other means: a wind of 95 kts against a TAS of 90 kts.
const std::string kWindTooStrong = "\"07\",1,2,0,95,90,\"10:00:00\",5,4\r\n90,10\r\n180,12\r\n";

void expectRefusalWindow(Harness& h, const std::string& what) {
  EXPECT_EQ(h.rowPart(10, 24, 55), "╔══════════════════════════════╗") << what;
  EXPECT_EQ(h.rowPart(11, 24, 55), "║  EXERCISE CANNOT BE COMPUTED ║") << what;
  EXPECT_EQ(h.rowPart(12, 24, 55), "║ WIND MUST BE WEAKER THAN TAS ║") << what;
  EXPECT_EQ(h.rowPart(13, 24, 55), "╚══════════════════════════════╝") << what;
}

TEST(UncomputedPlanScenario, PrintFormAndMarkingRefuseIt) {
  for (const char* key : {"<F5>", "<F6>", "<F7>", "5", "6", "7"}) {
    SCOPED_TRACE(key);
    Harness h;
    h.dir.write("A/NAVEX07.DTA", kWindTooStrong);
    h.keys("<F3><Enter><Enter>");
    h.runMenusUntilScriptEnds();
    expectRefusalWindow(h, "after SELECT");
    ASSERT_EQ(h.sys.ex.navexIdent, "07");  // the exercise is in memory
    ASSERT_EQ(h.machine.speaker.beeps, 1);

    // CLEAR wipes the window; the command brings it back.
    h.keys(std::string("<F9>") + key);
    h.runMenusUntilScriptEnds();
    expectRefusalWindow(h, key);
    EXPECT_EQ(h.machine.speaker.beeps, 2);
    EXPECT_TRUE(h.machine.printer.bytes.empty());
    EXPECT_TRUE(h.machine.printer.finishedJobs.empty());
    EXPECT_EQ(h.machine.printer.abandonedJobs, 0);
    EXPECT_EQ(h.row(25), kSoftKeyLine);  // back at the head of the main menu
    EXPECT_EQ(h.row(6).find("LEG"), std::string::npos);  // no plan table drawn
    EXPECT_EQ(h.row(8).find("TIME SCHEDULE"), std::string::npos);  // no flight-plan screen
    EXPECT_EQ(h.sys.ex.navexIdent, "07");
  }
}

// Once mended by CHANGE the exercise prints again.
TEST(UncomputedPlanScenario, AMendedExercisePrints) {
  Harness h;
  h.dir.write("A/NAVEX07.DTA", kWindTooStrong);
  h.keys("<F3><Enter><Enter>");
  h.runMenusUntilScriptEnds();
  // CHANGE: edit the general data, the wind speed (sixth field) down to 15 kts.
  h.keys("<F4>N<Right><Right><Right><Right><Right>15<Right><Right><Right><Right>Y" "YN<F5>");
  h.runMenusUntilScriptEnds();
  EXPECT_EQ(h.sys.ex.windSpeed, 15);
  ASSERT_EQ(h.machine.printer.finishedJobs.size(), 1u);
  EXPECT_NE(h.machine.printer.finishedJobs[0].find("PASS START"), std::string::npos);
}

// A record with an ident whose plan no computation made (never reached by
// the screens) is refused as no exercise at all.
TEST(UncomputedPlanScenario, NeverComputedCountsAsNoExercise) {
  Harness h;
  readNavexFile("\"07\",1,1,0,15,90,\"10:00:00\",5,4\r\n90,10\r\n", "test", h.sys.ex);
  for (const char* key : {"<F5>", "<F6>", "<F7>"}) {
    h.keys(key);
    h.runMenusUntilScriptEnds();
    EXPECT_NE(h.row(11).find("NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"), std::string::npos) << key;
    EXPECT_TRUE(h.machine.printer.bytes.empty()) << key;
  }
}

}  // namespace
}  // namespace korvale
