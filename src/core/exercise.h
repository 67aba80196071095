#pragma once
// The one exercise record of the run: general data, leg tables (12 entries,
// leg i in entry i), the computed flight plan and the student's plan.
// Every number is single precision, as the exercise files and the results
// rely on it.
//
// The record is made of four parts, each reset on its own with `= {}`:
// what was typed or loaded, the plan computed from it, the student's plan
// being marked, and the marks. The parts are bases of the record, so every
// field keeps its one documented name (`ex.legHeading`), and a part is
// reached as a whole through input(), plan(), student() and marking().
#include <array>
#include <string>

namespace korvale {

inline constexpr int kLegTableSize = 12;  // entries 0..11; legs 1..11 at most

template <typename T>
using LegTable = std::array<T, kLegTableSize>;

// General data and the leg table as typed, generated or loaded.
struct ExerciseInput {
  std::string navexIdent;             // empty: no exercise in memory
  float mapScale = 0;                 // 1 (lengths in NM) or 50000..500000 (mm)
  float nmPerMapUnit = 0;             // [NM per map unit]
  float turningPoints = 0;
  float legCount = 0;
  float tas = 0;                      // [kts]
  float windDirection = 0;            // [deg] the wind blows from
  float windSpeed = 0;                // [kts]
  std::string takeOffTime;            // HH:MM:SS
  float minutesToStart = 0;           // [min] take-off to starting point
  float minutesReturn = 0;            // [min] last turning point to landing

  LegTable<float> legTrack{};             // [deg] true track
  LegTable<std::string> legTrackText{};   // 3 digits, "045"
  LegTable<float> legMapDistance{};       // [mm] on the map, [NM] when mapScale is 1
};

// The flight plan computed from the input; empty when it could not be.
struct ComputedPlan {
  LegTable<float> legDistance{};          // [NM] one decimal
  LegTable<float> legHeading{};           // [deg] 1..360
  LegTable<std::string> legHeadingText{};
  LegTable<float> legGroundSpeed{};       // [kts] one decimal
  LegTable<std::string> legTimeText{};    // MM:SS, without procedure turn
  LegTable<float> legProcedureTurn{};     // 1: a procedure turn before leg i
  LegTable<std::string> scheduleTime{};   // HH:MM:SS at the end of leg i; [0] pass start

  std::string passStartTime;
  float totalDistance = 0;            // [NM]
  std::string landingTime;            // HH:MM:00
  float degToRad = 0;
  float windCorrection = 0;           // [deg] of the last leg computed

  // Whether a computation filled the plan: it always ends with the landing time.
  bool computed() const { return !landingTime.empty(); }
};

// The student's flight plan being marked, as typed into the plan table.
struct StudentTables {
  LegTable<float> studentTrack{};
  LegTable<float> studentHeading{};
  LegTable<float> studentGroundSpeed{};
  LegTable<std::string> studentLegMinutes{};
  LegTable<std::string> studentLegSeconds{};
};

// The marks given to the student's plan. Every penalty is a whole number of
// points; the column totals are not capped, the total is.
struct MarkingResults {
  LegTable<float> headingPenalty{};       // 0..350 per leg
  LegTable<float> timePenalty{};          // 0..350 per leg
  LegTable<std::string> studentLegTime{}; // "MM:SS" as typed, ":" when nothing was
  float headingPenaltyTotal = 0;
  float timePenaltyTotal = 0;
  float totalPenalty = 0;                 // the two totals, at most 350

  // Above 5 points the result is sounded.
  bool toneDue() const { return totalPenalty > 5; }
};

struct Exercise : ExerciseInput, ComputedPlan, StudentTables, MarkingResults {
  ExerciseInput& input() { return *this; }
  const ExerciseInput& input() const { return *this; }
  ComputedPlan& plan() { return *this; }
  const ComputedPlan& plan() const { return *this; }
  StudentTables& student() { return *this; }
  const StudentTables& student() const { return *this; }
  MarkingResults& marking() { return *this; }
  const MarkingResults& marking() const { return *this; }

  bool inMemory() const { return !navexIdent.empty(); }
  // legCount as a loop bound, clamped to what the tables hold.
  int legs() const;
};

}  // namespace korvale
