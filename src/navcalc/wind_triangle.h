#pragma once
// The pure arithmetic of one leg of a flight plan: the wind triangle, the
// leg distance, the leg time and the procedure-turn test. Every value the
// flight plan keeps is stored as a float at the points named below, so the
// rounding of the plan does not depend on the machine; unnamed intermediate
// results are evaluated in double.
#include <cstdint>
#include <string>

namespace korvale {

// pi / 180, as arctan(1) / 45 held in single precision.
float degToRadConstant();

// Leg length in NM with one decimal: floor(mapDistance * 10 * nmPerMapUnit + 0.5) / 10.
float legDistanceNm(float mapDistance, float nmPerMapUnit);

struct WindSolution {
  float heading = 0;          // [deg] whole degrees, 1..360
  float groundSpeed = 0;      // [kts] tenths, unrounded in the straight cases
  float windCorrection = 0;   // [deg] unrounded; 0 in the straight cases
  bool straightWind = false;  // head or tail wind: heading = track
};

// The wind triangle of one leg. `windDirection` is where the wind blows from.
// A track equal to the wind direction is the head-wind case, an angle of
// exactly 180 degrees between them the tail-wind case; otherwise the
// correction angle is the arc sine of windSpeed * sin(windAngle) / tas and
// the ground speed follows from the sine rule.
WindSolution solveWindTriangle(float track, float tas, float windDirection, float windSpeed, float degToRad);

struct LegTime {
  std::int64_t minutes = 0;  // below the whole hour; 60 only through rounding
  std::int64_t seconds = 0;  // 0..59
};

// Flying time of a leg below the whole hour, seconds rounded (59.6 s makes
// the next minute). The caller guarantees groundSpeed > 0; a time that is
// not finite gives 00:00.
LegTime legTime(float distance, float groundSpeed);

// "MM:SS" of a leg time.
std::string legTimeText(const LegTime& time);

// Whether a procedure turn is flown before a leg: the turn from the previous
// track is more than 90 degrees (350 to 10 is a turn of 20).
bool needsProcedureTurn(float previousTrack, float track);

}  // namespace korvale
