#pragma once
// Exercises the tests share: the worked example of the flight plan, NM
// exercises of a few legs, and the example exercise file with the keys that
// type it through NEW.
#include <string>
#include <vector>

#include "core/exercise.h"

namespace korvale::test {

struct Leg {
  float track = 0;
  float mapDistance = 0;  // on the map: mm, or NM at map scale 1
};

// TAS 100, wind 270/20, take-off 10:00:00, 5 minutes to the start and 4 back,
// the legs as given with their three-digit track texts; not computed.
Exercise exerciseWithLegs(const std::string& ident, int mapScale, const std::vector<Leg>& legs);

// The worked example of the flight plan: the above at 1:500000 with legs
// 360/50, 090/74, 200/40 mm. Computed, its schedule is 10:05:00, 10:13:16,
// 10:23:16 and (after a procedure turn before leg 3) 10:31:21.
Exercise workedExample(const std::string& ident = "07");
Exercise computedWorkedExample(const std::string& ident = "07");

// The worked example as an exercise file under `ident`. Its plan: TH 348,
// 090, 211; leg times 08:16, 10:00, 07:05.
std::string workedExampleFile(const std::string& ident);

// The example exercise file NAVEX07.DTA: 1:50000, TAS 90, wind 270/15,
// take-off 10:30:00, 5 and 10 minutes, legs 45/123.5, 130/88, 280/97.
extern const std::string kExampleFile;
// kExampleFile typed through NEW: the general data, the legs, Y to the save question.
extern const std::string kNewExample;

// The fix list of an interpolation exercise on NAVEX07 without fixes.
extern const std::string kFixListWithoutFixes;

}  // namespace korvale::test
