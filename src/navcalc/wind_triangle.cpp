/*
 * Works out one leg's figures in functions that share no state. The caller hands the radian factor
 * to the wind solution, then feeds its ground speed and the leg distance into the leg time. Sums
 * run in double and narrow to float at set points, so moving a cast can change a rounded result.
 */
#include "navcalc/wind_triangle.h"

#include <cmath>
#include <cstdint>

#include "core/time_text.h"

namespace korvale {

float degToRadConstant() { return static_cast<float>(std::atan(1.0) / 45.0); }

float legDistanceNm(float mapDistance, float nmPerMapUnit) {
  double tenths = std::floor(static_cast<double>(mapDistance) * 10.0 * static_cast<double>(nmPerMapUnit) + 0.5);
  return static_cast<float>(tenths / 10.0);
}

WindSolution solveWindTriangle(float track, float tas, float windDirection, float windSpeed, float degToRad) {
  WindSolution out;
  const float windAngleDeg = windDirection - track;
  const float windAngle = static_cast<float>(static_cast<double>(degToRad) * static_cast<double>(windAngleDeg));
  // Equal directions make the wind angle's sine 0, and the ground speed further down divides by
  // that sine.
  if (track == windDirection) {  // wind straight ahead
    out.straightWind = true;
    out.groundSpeed = static_cast<float>(static_cast<double>(tas) - static_cast<double>(windSpeed));
    out.heading = track;
    return out;
  }
  if (std::fabs(windAngleDeg) == 180.0f) {  // wind straight behind
    out.straightWind = true;
    out.groundSpeed = static_cast<float>(static_cast<double>(windSpeed) + static_cast<double>(tas));
    out.heading = track;
    return out;
  }
  const double sinWindAngle = std::sin(static_cast<double>(windAngle));
  const float sinCorrection =
      static_cast<float>(static_cast<double>(windSpeed) * sinWindAngle / static_cast<double>(tas));
  const double s = static_cast<double>(sinCorrection);
  // Arc sine written through the arc tangent; a wind weaker than the TAS keeps s inside -1 to 1
  // and the root above 0.
  const float windCorrection = static_cast<float>(std::atan(s / std::sqrt(1.0 - s * s)) / static_cast<double>(degToRad));
  out.windCorrection = windCorrection;

  float heading =
      static_cast<float>(std::floor(static_cast<double>(windCorrection) + static_cast<double>(track) + 0.5));
  // North comes out as 360, not 0. Track 2 with correction -5 rounds to -3, then becomes 357.
  if (heading <= 0) heading += 360;
  if (heading > 360) heading -= 360;
  out.heading = heading;

  // Takes the unrounded correction, not the whole-degree heading: TAS 100, wind 20 and angle 90
  // give about 78.46 degrees and 98.0 kts.
  const double crabbed = static_cast<double>(windAngle) - static_cast<double>(degToRad) * static_cast<double>(windCorrection);
  const double tenths = std::floor(static_cast<double>(tas) * std::sin(crabbed) / sinWindAngle * 10.0 + 0.5);
  out.groundSpeed = static_cast<float>(tenths / 10.0);
  return out;
}

LegTime legTime(float distance, float groundSpeed) {
  const double hours = static_cast<double>(distance) / static_cast<double>(groundSpeed);
  // Whole hours are dropped: 1.5 hours leaves 30 minutes.
  const float legMinutes = static_cast<float>((hours - std::floor(hours)) * 60.0);
  LegTime t;
  if (!std::isfinite(legMinutes)) return t;  // an infinite leg: nothing below the hour to show
  const double m = std::floor(static_cast<double>(legMinutes));
  double s = std::floor((static_cast<double>(legMinutes) - m) * 60.0 + 0.5);
  t.minutes = static_cast<std::int64_t>(m);
  t.seconds = static_cast<std::int64_t>(s);
  if (t.seconds == 60) {
    t.minutes += 1;
    t.seconds = 0;
  }
  return t;
}

std::string legTimeText(const LegTime& time) { return twoDigits(time.minutes) + ":" + twoDigits(time.seconds); }

bool needsProcedureTurn(float previousTrack, float track) {
  float trackChange = std::fabs(track - previousTrack);
  // Takes the shorter way round: 10 to 300 is 290, then -70, so no turn. Exactly 90 needs none
  // either.
  if (trackChange > 180) trackChange -= 360;
  return std::fabs(trackChange) > 90;
}

}  // namespace korvale
