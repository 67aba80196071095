#pragma once
// The random exercise of AUTO: six to eight legs in NM turning always the
// same way, a random wind, and the true air speed the user chooses. The
// random draws are taken in a fixed order from a source of numbers on
// [0, 1), so a given sequence always makes the same exercise.
#include <functional>
#include <string>

#include "core/exercise.h"
#include "core/system.h"

namespace korvale {

// The next random number, 0 <= r < 1.
using RandomDraw = std::function<double()>;

// The fixed values ("##", NM legs, take-off 00:00:00, 5 and 4 minutes),
// then the draws before the TAS question: the number of legs, the total
// length and every leg's length. legMapDistance[0] holds the average leg.
void drawAutoLegLengths(Exercise& ex, const RandomDraw& r);

// The draws after the TAS question: the first track, the turn direction,
// the other tracks (turns of 0 to 150 degrees), the wind direction and the
// wind speed.
void drawAutoTracksAndWind(Exercise& ex, const RandomDraw& r);

enum class AutoTasVerdict { Accepted, Below60, Above120, NotMultipleOf5 };
// 60 to 120 kts, rounded to a whole number a multiple of 5 (75.4 passes).
AutoTasVerdict checkAutoTas(float tas);
// The message the TAS question shows for a refused TAS; empty when accepted.
std::string autoTasRefusal(AutoTasVerdict verdict);

// An exercise as AUTO makes it once the TAS is accepted: the same draws in the
// same order, so the same draws make the same exercise ("##", as AUTO).
Exercise makeAutoExercise(float tas, const RandomDraw& r);

// The whole generator with its TAS question, on the given draws.
void generateAutoExercise(System& sys, const RandomDraw& r);
// The same on draws seeded from the clock.
void generateAutoExercise(System& sys);

}  // namespace korvale
