// Fuzz target for the fix list of an interpolation exercise (IPEXnn.TMP,
// saved as IPEXnn.DTA): any bytes are read or refused with a file fault; a
// list that is read is interpolated along a NAVEX exercise, written as the
// interpolation list file, and that file reads back with the same fixes.
#include "fuzz/fuzz_support.h"
#include "ipex/fix_list.h"
#include "ipex/interpolation.h"
#include "navcalc/flight_plan.h"
#include "formats/exercise_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  using fuzz::check;
  StoredFixList fixes;
  try {
    fixes = readFixList(fuzz::bytesOf(data, size), "fuzz");
  } catch (const Fault& f) {
    fuzz::checkRefusal(f);
    return 0;
  }
  static const Exercise navex = [] {
    Exercise ex;
    readNavexFile("\"07\",50000,3,270,15,90,\"10:30:00\",5,10\r\n45,123.5\r\n130,88\r\n280,97\r\n", "navex", ex);
    computePlan(ex);
    return ex;
  }();
  InterpolationList list = computeInterpolationList(fixes, navex);
  check(!list.lines.empty());
  InterpolationList back = readInterpolationListFile(writeInterpolationListFile(list), "again");
  check(back.fixCount == list.fixCount);
  return 0;
}
