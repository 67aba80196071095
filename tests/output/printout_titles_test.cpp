// PRINT and FORM name their printouts by the exercise and the kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navcalc/flight_plan.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

TEST(PrintoutTitles, PrintAndFormNameTheExerciseAndTheKind) {
  const struct {
    const char* ident;
    const char* keys;
    const char* title;
  } cases[] = {
      {"07", "<F5>", "NAVEX07-plan"},
      {"07", "<F6>", "NAVEX07-form"},
      {"SOLO12", "5", "NAVEX12-plan"},  // the last two characters, as the exercise file is named
      {"X", "6", "NAVEXX-form"},
  };
  for (const auto& c : cases) {
    Harness h;
    Exercise& ex = h.sys.ex;  // one leg of 40 mm at 1:500000, TAS 100, wind 270/20
    ex = test::exerciseWithLegs(c.ident, 500000, {{90, 40}});
    ASSERT_FALSE(checkAndComputePlan(ex)) << c.ident;
    h.keys(c.keys);
    h.runMenusUntilScriptEnds();
    EXPECT_EQ(h.machine.printer.finishedTitles, std::vector<std::string>{c.title}) << c.ident << " " << c.keys;
    EXPECT_EQ(h.machine.printer.jobTitle(), "") << c.keys;
  }
}

}  // namespace
}  // namespace korvale
