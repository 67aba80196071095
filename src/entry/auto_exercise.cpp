/*
 * Draws an exercise in two halves with the TAS settled between them: the leg count and lengths
 * first, then the tracks and the wind. The screen generator and makeAutoExercise both run the
 * halves in that order on one source of numbers. The second half loops over the leg count that the
 * first one stored, so they can't be swapped. Asking for the TAS takes no draw, so refused answers
 * don't shift the numbers that follow.
 */
#include "entry/auto_exercise.h"

#include <cmath>

#include "entry/entry_messages.h"
#include "core/line_input.h"
#include "core/numbers.h"
#include "core/random.h"
#include "core/screen_kit.h"
#include "core/time_text.h"

namespace korvale {
namespace {

float wholeDegrees(float value) { return static_cast<float>(std::floor(static_cast<double>(value) + 0.5)); }

// Writes the number and its three-digit text together, so that the two can't drift apart.
void setTrack(Exercise& ex, std::size_t leg, float track) {
  ex.legTrack[leg] = track;
  ex.legTrackText[leg] = toThreeDigits(plainNumber(track));
}

}  // namespace

void drawAutoLegLengths(Exercise& ex, const RandomDraw& r) {
  ex.navexIdent = "##";
  ex.takeOffTime = "00:00:00";
  ex.mapScale = 1;
  ex.nmPerMapUnit = 1;
  ex.minutesToStart = 5;
  ex.minutesReturn = 4;

  // The quotient runs from 6.5 to just under 8.5, so floor gives 6, 7 or 8; r = 0.5 gives 75 / 10,
  // hence 7 legs.
  ex.legCount = static_cast<float>(std::floor((20.0 * r() + 65.0) / 10.0));
  ex.turningPoints = ex.legCount - 1;
  const float totalLength = static_cast<float>(90.0 + std::floor(100.0 * r()) / 10.0);  // [NM]
  ex.legMapDistance[0] = totalLength / ex.legCount;
  const double average = static_cast<double>(ex.legMapDistance[0]);
  // Each leg runs from about half the average to about the average plus 0.5. With an average of 15
  // and r = 0.5, 5 * 15 * 1.5 = 112.5 is cut to 112, giving 11.2 + 0.5 = 11.7.
  for (int i = 1; i <= ex.legs(); ++i)
    ex.legMapDistance[static_cast<std::size_t>(i)] =
        static_cast<float>(std::floor(5.0 * average * (r() + 1.0)) / 10.0 + 0.5);
}

void drawAutoTracksAndWind(Exercise& ex, const RandomDraw& r) {
  float first = static_cast<float>(std::floor(360.0 * r()));
  if (first == 0) first = 360;
  setTrack(ex, 1, wholeDegrees(first));

  const double turnDirection = r() < 0.5 ? -1.0 : 1.0;
  // Each turn starts from the previous leg's rounded track and is below 150 degrees, so one
  // correction by 360 is enough: 300 + 120 = 420 becomes 60, and 50 - 120 = -70 becomes 290.
  for (int i = 2; i <= ex.legs(); ++i) {
    auto k = static_cast<std::size_t>(i);
    float track = static_cast<float>(r() * 150.0 * turnDirection + static_cast<double>(ex.legTrack[k - 1]));
    if (track > 360) track -= 360;
    if (track <= 0) track += 360;
    setTrack(ex, k, wholeDegrees(track));  // just above 0 becomes 0 ("000")
  }

  float direction = static_cast<float>(10.0 * std::floor(36.0 * r()));
  ex.windDirection = direction == 0 ? 360.0f : direction;

  const float w = static_cast<float>(100.0 * r());
  // The thresholds weight the speeds: about 15% of draws give 5 kts, 30% give 10, 25% give 15, 15%
  // give 20, 10% give 25 and 5% give 30.
  ex.windSpeed = w <= 15 ? 5.0f : w <= 45 ? 10.0f : w <= 70 ? 15.0f : w <= 85 ? 20.0f : w <= 95 ? 25.0f : 30.0f;
}

AutoTasVerdict checkAutoTas(float tas) {
  if (tas < 60) return AutoTasVerdict::Below60;
  if (tas > 120) return AutoTasVerdict::Above120;
  // The limits were tested on the unrounded value, so 59.9 has already been refused although it
  // would round to 60.
  if (roundHalfEven(tas) % 5 != 0) return AutoTasVerdict::NotMultipleOf5;
  return AutoTasVerdict::Accepted;
}

std::string autoTasRefusal(AutoTasVerdict verdict) {
  switch (verdict) {
    case AutoTasVerdict::Below60: return msg::kTasBelow60Text;
    case AutoTasVerdict::Above120: return msg::kTasAbove120Text;
    case AutoTasVerdict::NotMultipleOf5: return msg::kMultiplesOf5KtsText;
    case AutoTasVerdict::Accepted: break;
  }
  return {};
}

Exercise makeAutoExercise(float tas, const RandomDraw& r) {
  Exercise ex;
  drawAutoLegLengths(ex, r);
  ex.tas = tas;
  drawAutoTracksAndWind(ex, r);
  return ex;
}

void generateAutoExercise(System& sys, const RandomDraw& r) {
  drawAutoLegLengths(sys.ex, r);
  drawBackground(sys);

  auto& screen = sys.io.screen;
  for (;;) {
    screen.printAt(13, 30, " SELECT TAS     kts ");
    screen.locate(13, 42);
    sys.ex.tas = static_cast<float>(numberReply(readLine(sys)));
    sys.setNormalColours();
    AutoTasVerdict verdict = checkAutoTas(sys.ex.tas);
    if (verdict == AutoTasVerdict::Accepted) break;
    const MessagePosition underQuestion = positionFromCode(16.4f);
    switch (verdict) {
      case AutoTasVerdict::Below60: msg::tasBelow60(sys, underQuestion); break;
      case AutoTasVerdict::Above120: msg::tasAbove120(sys, underQuestion); break;
      default: msg::multiplesOf5Kts(sys, underQuestion); break;
    }
  }
  drawBackground(sys);

  drawAutoTracksAndWind(sys.ex, r);
}

void generateAutoExercise(System& sys) {
  // The generator lives in this frame and the lambda holds a reference to it, so copies of the
  // RandomDraw still advance one shared sequence.
  UniformRandom random = UniformRandom::fromSecondsSinceMidnight(sys.io.clock.secondsSinceMidnight());
  generateAutoExercise(sys, [&random] { return random.next(); });
}

}  // namespace korvale
