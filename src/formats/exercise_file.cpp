#include "formats/exercise_file.h"

#include <cfloat>
#include <cmath>

#include "platform/fault.h"
#include "shell/field_reader.h"
#include "shell/numbers.h"
#include "shell/time_text.h"

namespace korvale {
namespace {

bool fileNameCharacter(unsigned char c) {
  if (c < 32 || c == 127) return false;
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '.':
      return false;
    default:
      return true;
  }
}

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

}  // namespace

std::string fileIdent(std::string_view ident) {
  return std::string(ident.size() > 2 ? ident.substr(ident.size() - 2) : ident);
}

std::string exerciseFileName(std::string_view kind, std::string_view ident, std::string_view extension) {
  std::string id = fileIdent(ident);
  for (char& c : id)
    if (!fileNameCharacter(static_cast<unsigned char>(c))) c = '_';
  return std::string(kind) + id + std::string(extension);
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
  loaded.mapScale = numberField(in, place, "the map scale");
  loaded.legCount = numberField(in, place, "the number of legs");
  if (loaded.legCount < 0 || roundHalfEven(loaded.legCount) > kLegTableSize - 1)
    throw Fault(errc::kBadFileMode, place,
                "the number of legs " + fileNumber(loaded.legCount) + " is not between 0 and " +
                    std::to_string(kLegTableSize - 1));
  loaded.windDirection = numberField(in, place, "the wind direction");
  loaded.windSpeed = numberField(in, place, "the wind speed");
  loaded.tas = numberField(in, place, "the TAS");
  loaded.takeOffTime = in.readText();
  loaded.minutesToStart = numberField(in, place, "the minutes to the starting point");
  loaded.minutesReturn = numberField(in, place, "the minutes of the return flight");
  for (int i = 1; i <= loaded.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    float track = numberField(in, place, "a true track");
    loaded.legMapDistance[leg] = numberField(in, place, "a leg length");
    // Whole degrees: add 0.5 and take the floor (of the exact value).
    loaded.legTrack[leg] = static_cast<float>(std::floor(static_cast<double>(track) + 0.5));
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
