/*
 * Works out the minute at which each fix is passed and carries the result through a small text
 * file. interpolateStoredExercise reads the fix list and the NAVEX file, copies the NAVEX values
 * into the exercise record and then calls computeInterpolationList, which walks the pairs and the
 * legs together. Schedule times arrive as minutes.seconds, become decimal minutes for the
 * arithmetic and are turned back for the output lines. The writer and the reader of the list file
 * are counterparts, and throughListFile runs a list through both.
 */
#include "ipex/interpolation.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "ipex/minute_times.h"
#include "platform/fault.h"
#include "core/field_reader.h"
#include "core/numbers.h"
#include "core/time_text.h"
#include "formats/exercise_file.h"

namespace korvale {
namespace {

// Minutes used for a time text; what no time can use counts as 0.
std::int64_t wholeMinutes(float minutes) {
  // The bound is tested before rounding, so a million minutes or more also count as 0.
  return std::isfinite(minutes) && std::fabs(minutes) < 1e6f ? roundHalfEven(minutes) : 0;
}

// A number of our own list file as a stored value (beyond the range of a
// single-precision value only in a damaged file: then 0).
float storedValue(double value) {
  return std::isfinite(value) && std::fabs(value) <= static_cast<double>(FLT_MAX) ? static_cast<float>(value) : 0.0f;
}

float nmPerMapUnitOf(float mapScale) {
  return mapScale == 1 ? 1.0f : static_cast<float>(static_cast<double>(mapScale) / 1852000.0);
}

// The length of a leg on the map the fixes were measured on.
float fixMapLegLength(float legMapDistance, float fixMapScale, float navexMapScale) {
  // Conversion is needed just when the fixes are in mm and the NAVEX lengths in NM; otherwise the
  // stored length is used as it is.
  if (fixMapScale == 1 || navexMapScale != 1) return legMapDistance;
  // NM in the NAVEX, mm on the fixes' map: to a tenth of a millimetre.
  const double nmPerMapUnit = static_cast<double>(static_cast<float>(static_cast<double>(fixMapScale) / 1852000.0));
  // For 10 NM on a 1:500000 map, 100 / 0.26998 is about 370.4; adding 0.5 and taking the floor
  // gives 370, so the leg is 37.0 mm long.
  const double length = std::floor(static_cast<double>(legMapDistance) * 10 / nmPerMapUnit + 0.5) / 10;
  return storedValue(length);  // no usable length: the fixes get the leg's start
}

struct Leg {
  float start = 0;     // decimal minutes
  float duration = 0;  // minutes
  float length = 0;    // on the fixes' map
};

// Decimal minutes of passing `distance` on `leg`, within the hour.
float passingMinutes(const Leg& leg, float distance) {
  float t = leg.start;
  if (leg.length != 0) {
    t = static_cast<float>(static_cast<double>(distance) * static_cast<double>(leg.duration) /
                               static_cast<double>(leg.length) +
                           static_cast<double>(leg.start));
    if (!std::isfinite(t)) t = leg.start;
  }
  // At most one hour is taken off. Starting at 55, a fix at 30 of 40 mm on an 8 minute leg gives
  // 55 + 6 = 61, which becomes minute 1.
  if (t >= 60) t -= 60;
  return t;
}

}  // namespace

std::string interpolationStartTime(const Exercise& navex) {
  return addToTime(navex.takeOffTime, wholeMinutes(navex.minutesToStart), 0);
}

InterpolationList computeInterpolationList(const StoredFixList& fixes, const Exercise& navex,
                                           const std::optional<std::string>& endsEarlyAt) {
  InterpolationList out;
  out.navexIdent = navex.navexIdent;
  const float startTime = timeTextToMinSec(interpolationStartTime(navex));
  // Begins as the start time, so that finishTime has a value even when there are no legs.
  float legEndTime = startTime;  // minutes.seconds at the end of the current leg
  float legStart = minSecToDecimal(startTime);
  // One position runs through the pairs for all legs: each leg takes pairs up to its turning
  // point, and the next leg goes on from there.
  std::size_t next = 0;
  const int legs = navex.legs();
  bool ended = false;

  for (int i = 1; i <= legs && !ended; ++i) {
    const auto k = static_cast<std::size_t>(i);
    legEndTime = timeTextToMinSec(navex.scheduleTime[k]);
    float legEnd = minSecToDecimal(legEndTime);
    if (legStart > legEnd) legEnd += 60;  // the hour turned over
    Leg leg{legStart, legEnd - legStart, fixMapLegLength(navex.legMapDistance[k], fixes.mapScale, navex.mapScale)};
    // Brought back within the hour once the duration is known, because legEnd may become the next
    // start. For a leg from 55 to 3, the end was raised to 63 for a duration of 8 and is 3 again
    // here.
    if (legEnd >= 60) legEnd -= 60;

    for (;;) {
      if (next >= fixes.pairs.size()) {  // the end pair, or no more data
        // With endsEarlyAt set, running out of pairs is a fault; without it, the list simply ends
        // in this leg.
        if (endsEarlyAt) throwFixListEndsEarly(*endsEarlyAt);
        ended = true;
        break;
      }
      const FixPair& pair = fixes.pairs[next++];
      const PairKind kind = pairKind(pair.text);
      if (kind == PairKind::ListEnd) {
        ended = true;
        break;
      }
      if (kind == PairKind::LegEnd) {
        // The turning point of the last leg writes no "TP" line; its time goes out as finishTime.
        if (i == legs) {
          ended = true;
        } else {
          out.lines.push_back({"TP", legEndTime});
          legStart = legEnd;
          // The start may pass 60 here: 59.5 becomes 60.5. A next leg end of 5 is then raised to
          // 65, giving 4.5 minutes, and passingMinutes takes the hour off again.
          if (navex.legProcedureTurn[k + 1] == 1) legStart += 1;
        }
        break;
      }
      // A Timed pair such as the start gets a line below like a fix but is not counted.
      if (kind == PairKind::Fix) ++out.fixCount;
      out.lines.push_back({pair.text, decimalToMinSec(passingMinutes(leg, pair.distance))});
    }
  }

  if (out.lines.empty()) out.lines.push_back({"SP", startTime});
  // The end of the leg in which the list stopped: a list that ends in leg 2 of 4 finishes with the
  // schedule time of leg 2.
  out.finishTime = legEndTime;
  return out;
}

std::string listFileNumber(float value) {
  std::string text = plainNumber(static_cast<double>(value), 7);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string writeInterpolationListFile(const InterpolationList& list) {
  auto text = [](const std::string& t) { return "\"" + t + "\""; };
  std::string out = text(list.navexIdent) + "\r\n";
  for (const TimedLine& line : list.lines) out += text(line.text) + "," + listFileNumber(line.time) + "\r\n";
  out += text("FP") + "," + listFileNumber(list.finishTime) + "," +
         listFileNumber(static_cast<float>(list.fixCount)) + "\r\n";
  return out;
}

InterpolationList readInterpolationListFile(const std::string& bytes, const std::string& place) {
  FieldReader in(bytes, place);
  InterpolationList list;
  list.navexIdent = in.readText();
  TimedLine start;
  start.text = in.readText();
  start.time = storedValue(in.readNumber());
  list.lines.push_back(std::move(start));
  for (;;) {
    TimedLine line;
    line.text = in.readText();
    line.time = storedValue(in.readNumber());
    // The whole text must be "FP" here, unlike the prefix test of pairKind. This pair alone has a
    // third field, the count.
    if (line.text == "FP") {
      list.finishTime = line.time;
      double count = in.readNumber();
      // The bound keeps the count within the range of int before the cast.
      list.fixCount = std::isfinite(count) && std::fabs(count) < 1e9 ? static_cast<int>(roundHalfEven(count)) : 0;
      return list;
    }
    list.lines.push_back(std::move(line));
  }
}

InterpolationList interpolateStoredExercise(const std::string& fixListBytes, const std::string& fixListPlace,
                                            const std::string& navexBytes, const std::string& navexPlace,
                                            Exercise& record) {
  bool endsEarly = false;
  const StoredFixList fixes = readFixListAsFarAsItGoes(fixListBytes, fixListPlace, endsEarly);
  Exercise navexFile;
  readNavexFile(navexBytes, navexPlace, navexFile);
  // Done after both files are read, so a file that fails leaves record as it was. From here record
  // holds the file's lengths and times beside its own schedule and procedure turns, which the
  // computation needs together.
  takeOverNavexValues(record, navexFile);
  return computeInterpolationList(fixes, record, endsEarly ? std::optional(fixListPlace) : std::nullopt);
}

InterpolationList throughListFile(const InterpolationList& list) {
  return readInterpolationListFile(writeInterpolationListFile(list), kInterpolationListFileName);
}

void takeOverNavexValues(Exercise& record, const Exercise& navexFile) {
  record.navexIdent = navexFile.navexIdent;
  record.mapScale = navexFile.mapScale;
  record.nmPerMapUnit = nmPerMapUnitOf(navexFile.mapScale);
  record.legCount = navexFile.legCount;
  record.turningPoints = navexFile.legCount - 1;
  record.takeOffTime = navexFile.takeOffTime;
  record.minutesToStart = navexFile.minutesToStart;
  record.passStartTime = interpolationStartTime(navexFile);
  // Legs are numbered from 1, so element 0 is not touched, and lengths beyond the file's last leg
  // keep their old values.
  for (int i = 1; i <= navexFile.legs(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    record.legMapDistance[k] = navexFile.legMapDistance[k];
  }
}

}  // namespace korvale
