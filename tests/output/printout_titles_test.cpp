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
      {"##", "5", "NAVEX##-plan"},  // "#" is kept, as in NAVEX##.DTA
      {"#3", "6", "NAVEX#3-form"},
      {"a/", "5", "NAVEXa_-plan"},  // what a file name cannot keep, as in NAVEXa_.DTA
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

TEST(PrintoutTitles, AStudentsPrintoutNamesTheStudentToo) {
  const struct {
    const char* student;
    const char* title;
  } cases[] = {
      {"Anna Berg", "NAVEX#3-mark-Anna_Berg"},
      {"Berg, Bo", "NAVEX#3-mark-Berg,_Bo"},
      {"J\xC3\xB6rg", "NAVEX#3-mark-J\xC3\xB6rg"},        // UTF-8 as it is
      {"a/b\\c:d.e", "NAVEX#3-mark-a_b_c_d_e"},             // never a path, a stream or an extension
      {"", "NAVEX#3-mark"},
      {"Maximiliane Alexandra von Hohenberg", "NAVEX#3-mark-Maximiliane_Alexandra_vo"},
      {"Anna-Maria \xC3\x96sterg\xC3\xA5rd-Lindqvist", "NAVEX#3-mark-Anna-Maria_\xC3\x96sterg\xC3\xA5rd-L"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(printoutTitle(ExerciseKind::Navex, "#3", "mark", c.student), c.title) << c.student;
  // Cut at 24 bytes, never inside a character.
  EXPECT_EQ(printoutTitle(ExerciseKind::Navex, "07", "mark", std::string(23, 'x') + "\xC3\xB6"),
            "NAVEX07-mark-" + std::string(23, 'x'));
}

}  // namespace
}  // namespace korvale
