#pragma once
// The fix list of an interpolation exercise: "IPEX" + nn + ".TMP" in the
// working directory while the fixes are entered, then saved unchanged as the
// IPEX exercise file "IPEX" + nn + ".DTA". CR LF line ends:
//   "07",50000,"SP",0        ident, map scale of the fixes (1: NM), the start
//   "CHURCH", 12.35          one line per fix: description, distance "###.##"
//   "TP",0                   end of every leg but the last
//   "FP",0                   end of the list
// It is read back as a stream of fields, commas and line ends alike
// separating them, so only the texts of the pairs give them their meaning.
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// ---- Entering the fixes ----

// A fix as typed: its description and its distance on the map from the
// beginning of its leg (mm, or NM when the map scale is 1).
struct Fix {
  std::string description;
  float distance = 0;
};

// The fixes of an exercise, leg by leg in flight order. The list ends after
// the last leg held here, which may be before the exercise's last leg.
struct FixList {
  std::string navexIdent;
  float mapScale = 1;
  std::vector<std::vector<Fix>> legs;
};

// The map scales the fixes may be measured on: 1 (NM) or 1:50000 to 1:500000.
bool acceptableFixMapScale(float mapScale);

// What a description answer means: "TP" or "tp" at its start ends the leg;
// "FP" or "fp" at its start, or exactly "FINISH" or "finish", ends the list.
// Mixed case (Tp, tP, Finish) is a fix of that name.
enum class FixAnswer { Fix, LegEnd, ListEnd };
FixAnswer classifyFixAnswer(std::string_view description);

// A distance as it is stored: rounded to hundredths, halves up.
float roundFixDistance(float typed);

// Follows the answers of the fix entry leg by leg and collects the list.
// "TP" in the last leg ends the list, as "FP" does anywhere.
class FixListBuilder {
 public:
  FixListBuilder(std::string navexIdent, float mapScale, int legCount);

  // The description typed for the next fix. After Fix the distance is
  // asked next (distance()); after LegEnd the next leg has begun.
  FixAnswer description(std::string_view text);
  // The typed distance of the fix just described; stored rounded.
  void distance(float typed);

  int leg() const { return leg_; }                // 1 to legCount while not finished
  int fixCount() const { return fixCount_; }      // fixes so far
  bool finished() const { return finished_; }
  bool awaitingDistance() const { return pending_; }
  const FixList& list() const { return list_; }

 private:
  FixList list_;
  int legCount_;
  int leg_ = 1;
  int fixCount_ = 0;
  bool finished_ = false;
  bool pending_ = false;
  std::string pendingDescription_;
};

// The lines of the file, each with its CR LF.
std::string fixListFirstLine(std::string_view navexIdent, float mapScale);
// The description in double quotes, a comma, the distance rounded to
// hundredths through "###.##". A double quote in the description would end
// the text early when the file is read: the fix entry refuses such a
// description, and here it is stored as an apostrophe (a line end as a
// blank). A distance too wide for the pattern is written as its plain
// number, so that it still reads back.
std::string fixLine(std::string_view description, float distance);
inline constexpr const char* kTurningPointLine = "\"TP\",0\r\n";
inline constexpr const char* kFixListEndLine = "\"FP\",0\r\n";

// The whole file: the first line, the fix lines of each leg, "TP" between
// the legs, the end line.
std::string writeFixList(const FixList& list);

// ---- Reading it back ----

// A text and a number of the list after its ident and scale: the start
// ("SP",0), a fix, or a turning point.
struct FixPair {
  std::string text;
  float distance = 0;
};

// The list as stored. `pairs` run up to, not including, the end pair.
struct StoredFixList {
  std::string navexIdent;
  float mapScale = 1;
  std::vector<FixPair> pairs;
};

// What a pair of the stored list is, by its text alone: "SP" or "sp" at the
// start is timed but not a fix (the start line, but also a fix named SPIRE);
// "TP"/"tp" ends a leg; "FP"/"fp" or exactly "FINISH"/"finish" ends the list.
enum class PairKind { Timed, Fix, LegEnd, ListEnd };
PairKind pairKind(std::string_view text);

// Reads the list up to its end pair; what follows the end pair is ignored.
// A list that ends without its end pair is Fault 62 (input past end) naming
// `place`.
StoredFixList readFixList(const std::string& bytes, const std::string& place);

// As readFixList, but data that end before the end pair give the pairs that
// are there, and `endsEarly` is set: the passing times read the pairs one by
// one and stop at the turning point of the last leg, so only a list that
// runs out before that is a fault. Without the ident or the scale: Fault 62.
StoredFixList readFixListAsFarAsItGoes(const std::string& bytes, const std::string& place, bool& endsEarly);

// Fault 62 for a fix list at `place` that ends without its end pair.
[[noreturn]] void throwFixListEndsEarly(const std::string& place);

}  // namespace korvale
