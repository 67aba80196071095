#pragma once
// The answer of an interpolation exercise: the time at which each fix is
// passed, interpolated along its leg between the times of the time schedule,
// and the interpolation list file "IPEXLST.TMP" that carries it to the
// answer sheet:
//   "07"                     ident of the NAVEX exercise
//   "SP",5                   the start, minutes.seconds
//   "CHURCH",8               a fix and its passing time
//   "TP",17                  a turning point and the schedule time there
//   "FP",31.21,2             the end: the time at the end of the last leg
//                            flown, and the number of fixes
// Texts in double quotes; numbers as plain text of their single-precision
// value: at most 7 significant digits, no trailing zeros, no "0" before the
// point below 1 (".3"), "-" for a negative one.
#include <optional>
#include <string>
#include <vector>

#include "ipex/fix_list.h"
#include "core/exercise.h"

namespace korvale {

inline constexpr const char* kInterpolationListFileName = "IPEXLST.TMP";

// One line of the list between the ident and the end: a text and a time in
// minutes.seconds.
struct TimedLine {
  std::string text;
  float time = 0;
};

struct InterpolationList {
  std::string navexIdent;
  // The start line first (normally "SP"), then the fixes and the "TP" lines
  // in flight order. Never empty.
  std::vector<TimedLine> lines;
  float finishTime = 0;  // minutes.seconds at the end of the last leg flown
  int fixCount = 0;      // fixes; "SP" lines and turning points not counted
};

// The start of the flight: the take-off time plus the minutes to the
// starting point, as a time text.
std::string interpolationStartTime(const Exercise& navex);

// Interpolates the fixes along the legs of `navex`: its ident, leg count,
// take-off time, minutes to the starting point, map scale and leg lengths as
// stored in the NAVEX exercise file, with the time schedule and procedure
// turns computed for the exercise in memory.
//   A fix at distance d of a leg of length L flown from start s for D minutes
//   is passed at s + d * D / L; the next leg starts at this leg's end, one
//   minute later after a procedure turn. Lengths in NM are turned into mm on
//   the fixes' map (to a tenth) when the fixes were measured in mm.
// A leg of length 0 (and a time that is not a number) gives the leg's start
// time. Without a line before the end (no legs, or a list that ends at
// once) the start line "SP" with the start time is put in, so the list
// always has its start.
// `endsEarlyAt`: for a list whose data ended before its end pair, the place
// that Fault 62 names when the legs need a pair beyond those read.
InterpolationList computeInterpolationList(const StoredFixList& fixes, const Exercise& navex,
                                           const std::optional<std::string>& endsEarlyAt = std::nullopt);

// A number as the list file writes it: 9 min 30 s (9.3) as "9.3", 0.3 as
// ".3", 8 as "8".
std::string listFileNumber(float value);

// The bytes of "IPEXLST.TMP".
std::string writeInterpolationListFile(const InterpolationList& list);

// Reads "IPEXLST.TMP" back: the ident, the start pair, pairs up to the first
// "FP", its time and the number of fixes. A file that ends early is Fault 62
// naming `place`.
InterpolationList readInterpolationListFile(const std::string& bytes, const std::string& place);

// The answer of a stored interpolation exercise, as PRINT and the batch
// command compute it: the fix list (the IPEX exercise file) read from
// `fixListBytes` and the NAVEX exercise file it belongs to from `navexBytes`;
// `record` takes over the NAVEX file's values (takeOverNavexValues) and
// gives the time schedule and the procedure turns. The fix list is read as
// far as the legs need it: one that lacks its end line but ends with the
// turning point of the last leg is complete. A file that cannot be read is a
// Fault naming its place.
InterpolationList interpolateStoredExercise(const std::string& fixListBytes, const std::string& fixListPlace,
                                            const std::string& navexBytes, const std::string& navexPlace,
                                            Exercise& record);

// The list as the answer sheet gets it: through the bytes of "IPEXLST.TMP",
// so that its times are the ones the file holds.
InterpolationList throughListFile(const InterpolationList& list);

// What the interpolation takes over into the exercise in memory from the
// NAVEX exercise file: the ident, the number of legs (and turning points),
// the take-off time, the minutes to the starting point with the start time
// recomputed, the leg lengths, and the map scale those lengths are measured
// on (so that a later flight plan of the record stays right). The schedule,
// the wind and the tracks in memory stay as they are.
void takeOverNavexValues(Exercise& record, const Exercise& navexFile);

}  // namespace korvale
