#include "formats/exercise_file.h"

#include <cfloat>
#include <cmath>

#include "platform/fault.h"
#include "core/field_reader.h"
#include "core/numbers.h"
#include "platform/files.h"
#include "core/time_text.h"

namespace korvale {
namespace {

// A number field of a file we are loading: refused when it is not a plain
// decimal number or does not fit a single-precision value.
float numberField(FieldReader& in, const std::string& place, const char* field) {
  double v = in.readNumber();
  if (!in.lastNumberWellFormed())
    throw Fault(errc::kBadFileMode, place, std::string("no number where ") + field + " belongs");
  if (!(std::fabs(v) <= static_cast<double>(FLT_MAX)))
    throw Fault(errc::kBadFileMode, place, std::string(field) + " is out of range");
  return static_cast<float>(v);
}

// What the entry screens can give, and so what a file written by the
// program (or by the DOS program before it) can hold: an ident of at most 2
// characters, a take-off time of HH:MM:SS, a map scale of 1 or 1:50000 to
// 1:500000, tracks and lengths of at most 360 typed with at most five
// characters (so not below -9999). A value outside these would print
// wrongly (a track of 99999999999 as "952", a negative scale as negative
// distances, a long time text across the 80 printer columns).
constexpr std::size_t kIdentLength = 2;
constexpr std::size_t kTimeTextLength = 8;
constexpr float kLowestTypedValue = -9999;
constexpr float kHighestTypedValue = 360;

void checkText(const std::string& text, std::size_t longest, const std::string& place, const char* field) {
  if (text.size() > longest)
    throw Fault(errc::kBadFileMode, place,
                std::string(field) + " has " + std::to_string(text.size()) + " characters, more than its " +
                    std::to_string(longest));
}

void checkTyped(float value, const std::string& place, const std::string& field) {
  if (value < kLowestTypedValue || value > kHighestTypedValue)
    throw Fault(errc::kBadFileMode, place,
                field + " " + fileNumber(value) + " is not between " + fileNumber(kLowestTypedValue) + " and " +
                    fileNumber(kHighestTypedValue));
}

}  // namespace

std::string fileIdent(std::string_view ident) {
  return std::string(ident.size() > 2 ? ident.substr(ident.size() - 2) : ident);
}

std::string exerciseFileName(std::string_view kind, std::string_view ident, std::string_view extension) {
  const std::string id = fileIdent(ident);
  return std::string(kind) + fileNamePart(id, id.size()) + std::string(extension);
}

std::string fileNumber(float value) {
  std::string text = plainNumber(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string writeNavexFile(const Exercise& ex) {
  const std::string sep = ",";
  std::string out = "\"" + ex.navexIdent + "\"" + sep + fileNumber(ex.mapScale) + sep + fileNumber(ex.legCount) +
                    sep + fileNumber(ex.windDirection) + sep + fileNumber(ex.windSpeed) + sep + fileNumber(ex.tas) +
                    sep + "\"" + ex.takeOffTime + "\"" + sep + fileNumber(ex.minutesToStart) + sep +
                    fileNumber(ex.minutesReturn) + "\r\n";
  for (int i = 1; i <= ex.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    out += fileNumber(ex.legTrack[leg]) + sep + fileNumber(ex.legMapDistance[leg]) + "\r\n";
  }
  return out;
}

void readNavexFile(const std::string& bytes, const std::string& place, Exercise& ex) {
  FieldReader in(bytes, place);
  Exercise loaded = ex;  // committed only when the whole file has been read
  loaded.navexIdent = in.readText();
  checkText(loaded.navexIdent, kIdentLength, place, "the ident");
  loaded.mapScale = numberField(in, place, "the map scale");
  if (loaded.mapScale != 1 && !(loaded.mapScale >= 50000 && loaded.mapScale <= 500000))
    throw Fault(errc::kBadFileMode, place,
                "the map scale " + fileNumber(loaded.mapScale) + " is not 1 or between 50000 and 500000");
  loaded.legCount = numberField(in, place, "the number of legs");
  if (loaded.legCount < 0 || roundHalfEven(loaded.legCount) > kLegTableSize - 1)
    throw Fault(errc::kBadFileMode, place,
                "the number of legs " + fileNumber(loaded.legCount) + " is not between 0 and " +
                    std::to_string(kLegTableSize - 1));
  loaded.windDirection = numberField(in, place, "the wind direction");
  loaded.windSpeed = numberField(in, place, "the wind speed");
  loaded.tas = numberField(in, place, "the TAS");
  loaded.takeOffTime = in.readText();
  checkText(loaded.takeOffTime, kTimeTextLength, place, "the take-off time");
  loaded.minutesToStart = numberField(in, place, "the minutes to the starting point");
  loaded.minutesReturn = numberField(in, place, "the minutes of the return flight");
  for (int i = 1; i <= loaded.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    float track = numberField(in, place, "a true track");
    loaded.legMapDistance[leg] = numberField(in, place, "a leg length");
    // Whole degrees: add 0.5 and take the floor (of the exact value).
    loaded.legTrack[leg] = static_cast<float>(std::floor(static_cast<double>(track) + 0.5));
    const std::string ofLeg = " of leg " + std::to_string(i);
    checkTyped(loaded.legTrack[leg], place, "the true track" + ofLeg);
    checkTyped(loaded.legMapDistance[leg], place, "the length" + ofLeg);
    loaded.legTrackText[leg] = toThreeDigits(plainNumber(loaded.legTrack[leg]));
  }
  loaded.nmPerMapUnit = loaded.mapScale == 1 ? 1.0f : static_cast<float>(loaded.mapScale / 1852000.0);
  ex = std::move(loaded);
}

std::string readExerciseIdent(const std::string& bytes, const std::string& place) {
  FieldReader in(bytes, place);
  return in.readText();
}

}  // namespace korvale
