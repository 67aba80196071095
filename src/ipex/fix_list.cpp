/*
 * Collects typed fixes leg by leg, writes them as lines of quoted text and number, and reads such
 * a file back as a flat run of pairs. FixListBuilder takes a description and then its distance in
 * strict turns, and writeFixList later joins its legs with turning-point lines. Reading does not
 * rebuild the legs: the pairs keep their file order, and pairKind tells from the text what each
 * one is. Entry and reading share the same prefix tests, so both agree on which words end a leg or
 * the list.
 */
#include "ipex/fix_list.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "platform/fault.h"
#include "core/field_reader.h"
#include "core/numbers.h"
#include "formats/exercise_file.h"

namespace korvale {
namespace {

// substr cuts its count to what is there, so a text shorter than the prefix just compares unequal:
// "T" does not start with "TP".
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsList(std::string_view text) {
  return startsWith(text, "FP") || startsWith(text, "fp") || text == "FINISH" || text == "finish";
}

bool endsLeg(std::string_view text) { return startsWith(text, "TP") || startsWith(text, "tp"); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A number read from the file as a stored value; beyond the single-precision
// range it is an infinity, which the interpolation treats as no number.
float storedValue(double value) {
  // Tested before the cast, because converting a double outside the range of float is undefined. A
  // NaN fails the comparison and stays a NaN through the cast.
  if (std::fabs(value) > static_cast<double>(FLT_MAX)) return value < 0 ? -HUGE_VALF : HUGE_VALF;
  return static_cast<float>(value);
}

}  // namespace

bool acceptableFixMapScale(float mapScale) { return mapScale == 1 || (mapScale >= 50000 && mapScale <= 500000); }

FixAnswer classifyFixAnswer(std::string_view description) {
  if (endsLeg(description)) return FixAnswer::LegEnd;
  if (endsList(description)) return FixAnswer::ListEnd;
  return FixAnswer::Fix;
}

// Adding a half before floor sends halves towards plus infinity: 0.125 becomes 12.5, then 13, then
// 0.13, while -0.125 gives -0.12.
float roundFixDistance(float typed) {
  return static_cast<float>(std::floor(static_cast<double>(typed) * 100 + 0.5) / 100);
}

FixListBuilder::FixListBuilder(std::string navexIdent, float mapScale, int legCount) : legCount_(legCount) {
  list_.navexIdent = std::move(navexIdent);
  list_.mapScale = mapScale;
  if (legCount_ < 1) {
    finished_ = true;  // an exercise without legs has nothing to enter
  } else {
    // One leg is open from the start, so distance() finds a leg to append to; leg_ and the size of
    // legs then grow together.
    list_.legs.emplace_back();
  }
}

FixAnswer FixListBuilder::description(std::string_view text) {
  // A second description before the distance would overwrite the pending one, so the wrong order
  // throws instead.
  if (finished_ || pending_) throw std::logic_error("fix list: a description is not expected now");
  FixAnswer answer = classifyFixAnswer(text);
  switch (answer) {
    case FixAnswer::LegEnd:
      // The answer is changed to ListEnd here, so the caller must use the returned value and not
      // classify the text itself. With two legs, the first "TP" moves leg_ to 2 and the second
      // ends the list.
      if (leg_ >= legCount_) {
        finished_ = true;
        return FixAnswer::ListEnd;
      }
      ++leg_;
      list_.legs.emplace_back();
      break;
    case FixAnswer::ListEnd:
      finished_ = true;
      break;
    case FixAnswer::Fix:
      pending_ = true;
      pendingDescription_ = std::string(text);
      break;
  }
  return answer;
}

void FixListBuilder::distance(float typed) {
  if (!pending_) throw std::logic_error("fix list: no fix waits for its distance");
  pending_ = false;
  list_.legs.back().push_back(Fix{std::move(pendingDescription_), roundFixDistance(typed)});
  ++fixCount_;
}

std::string fixListFirstLine(std::string_view navexIdent, float mapScale) {
  return quoted(navexIdent) + "," + fileNumber(mapScale) + ",\"SP\",0\r\n";
}

std::string fixLine(std::string_view description, float distance) {
  std::string text(description);
  for (char& c : text) {
    if (c == '"') c = '\'';
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::string number = formatPattern(roundFixDistance(distance), "###.##");
  // A leading percent sign from the pattern is cut off, as the field would not start as a number
  // with it.
  if (!number.empty() && number[0] == '%') number.erase(0, 1);
  return quoted(text) + "," + number + "\r\n";
}

std::string writeFixList(const FixList& list) {
  std::string out = fixListFirstLine(list.navexIdent, list.mapScale);
  for (std::size_t leg = 0; leg < list.legs.size(); ++leg) {
    // An empty leg still gets its separator, which keeps the fixes of later legs in their own
    // legs.
    if (leg > 0) out += kTurningPointLine;
    for (const Fix& fix : list.legs[leg]) out += fixLine(fix.description, fix.distance);
  }
  return out + kFixListEndLine;
}

PairKind pairKind(std::string_view text) {
  if (startsWith(text, "SP") || startsWith(text, "sp")) return PairKind::Timed;
  if (endsLeg(text)) return PairKind::LegEnd;
  if (endsList(text)) return PairKind::ListEnd;
  return PairKind::Fix;
}

void throwFixListEndsEarly(const std::string& place) {
  throw Fault(errc::kInputPastEnd, place, "the fix list ends without its end line \"FP\",0");
}

StoredFixList readFixListAsFarAsItGoes(const std::string& bytes, const std::string& place, bool& endsEarly) {
  FieldReader in(bytes, place);
  StoredFixList list;
  endsEarly = false;
  // The ident and scale have a try block of their own: running out here leaves no usable list and
  // is thrown again with the fix list's message, while running out among the pairs below just sets
  // endsEarly. Faults with another code pass through both blocks.
  try {
    list.navexIdent = in.readText();
    list.mapScale = storedValue(in.readNumber());
  } catch (const Fault& fault) {
    if (fault.code() != errc::kInputPastEnd) throw;
    throwFixListEndsEarly(place);
  }
  try {
    for (;;) {
      FixPair pair;
      pair.text = in.readText();
      pair.distance = storedValue(in.readNumber());
      // Tested after the number is read, so data that run out between "FP" and its number still
      // count as ending early. A fix cut off in the same place is not stored.
      if (pairKind(pair.text) == PairKind::ListEnd) break;
      list.pairs.push_back(std::move(pair));
    }
  } catch (const Fault& fault) {
    if (fault.code() != errc::kInputPastEnd) throw;
    endsEarly = true;
  }
  return list;
}

StoredFixList readFixList(const std::string& bytes, const std::string& place) {
  bool endsEarly = false;
  StoredFixList list = readFixListAsFarAsItGoes(bytes, place, endsEarly);
  if (endsEarly) throwFixListEndsEarly(place);
  return list;
}

}  // namespace korvale
