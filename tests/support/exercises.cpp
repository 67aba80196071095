/*
 * Builds the sample exercises as filled Exercise objects, as file text and as typed keys.
 * workedExample passes its three legs to exerciseWithLegs, and computedWorkedExample runs
 * computePlan on that. workedExampleFile repeats the same figures by hand, so both must change
 * together.
 */
#include "support/exercises.h"

#include "core/numbers.h"
#include "core/time_text.h"
#include "navcalc/flight_plan.h"

namespace korvale::test {

Exercise exerciseWithLegs(const std::string& ident, int mapScale, const std::vector<Leg>& legs) {
  Exercise ex;
  ex.navexIdent = ident;
  ex.tas = 100;
  ex.windDirection = 270;
  ex.windSpeed = 20;
  ex.mapScale = static_cast<float>(mapScale);
  // At 1:500000 a map millimetre is 500000 / 1852000 = 0.27 NM, so 50 mm is about 13.5 NM; at
  // scale 1 the distances already are NM.
  ex.nmPerMapUnit = mapScale == 1 ? 1.0f : static_cast<float>(mapScale) / 1852000.0f;
  ex.takeOffTime = "10:00:00";
  ex.minutesToStart = 5;
  ex.minutesReturn = 4;
  ex.legCount = static_cast<float>(legs.size());
  // Legs count from 1 in the exercise, so legs[0] goes to element 1.
  for (std::size_t i = 0; i < legs.size(); ++i) {
    ex.legTrack[i + 1] = legs[i].track;
    ex.legTrackText[i + 1] = toThreeDigits(plainNumber(legs[i].track));
    ex.legMapDistance[i + 1] = legs[i].mapDistance;
  }
  return ex;
}

Exercise workedExample(const std::string& ident) {
  return exerciseWithLegs(ident, 500000, {{360, 50}, {90, 74}, {200, 40}});
}

Exercise computedWorkedExample(const std::string& ident) {
  Exercise ex = workedExample(ident);
  computePlan(ex);
  return ex;
}

std::string workedExampleFile(const std::string& ident) {
  return "\"" + ident + "\",500000,3,270,20,100,\"10:00:00\",5,4\r\n360,50\r\n90,74\r\n200,40\r\n";
}

const std::string kExampleFile =
    "\"07\",50000,3,270,15,90,\"10:30:00\",5,10\r\n"
    "45,123.5\r\n"
    "130,88\r\n"
    "280,97\r\n";

// TAS is typed before the wind here, while the file line has it after.
const std::string kNewExample =
    "<F1>07<Right>50000<Right>2<Right>90<Right>270<Right>15<Right>10:30<Right>5<Right>10<Right>Y"
    "45<Right>123.5<Right>130<Right>88<Right>280<Right>97<Right>Y";

const std::string kFixListWithoutFixes = "\"07\",50000,\"SP\",0\r\n\"FP\",0\r\n";

}  // namespace korvale::test
