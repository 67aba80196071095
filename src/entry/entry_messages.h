#pragma once
// The messages of the entry screens and the AUTO generator. Each is shown
// next to the field or question it is about, so the caller gives the place.
#include "core/screen_kit.h"

namespace korvale::msg {

// The refusals of a TAS, on the screens and as plain messages of the
// command line.
inline constexpr const char* kTasBelow60Text = "TAS < 60 kts NOT ALLOWED";
inline constexpr const char* kTasAbove120Text = "TAS > 120 kts NOT ACCEPTED";
inline constexpr const char* kMultiplesOf5KtsText = "MULTIPLES OF 5 kts ONLY";

void tasBelow60(System& sys, MessagePosition at, ScreenUnder under = ScreenUnder::Save);
void tasAbove120(System& sys, MessagePosition at, ScreenUnder under = ScreenUnder::Save);
void multiplesOf5Kts(System& sys, MessagePosition at, ScreenUnder under = ScreenUnder::Save);
void mapScaleRange(System& sys, MessagePosition at);
void tooManyTurningPoints(System& sys, MessagePosition at);
void multiplesOf5Deg(System& sys, MessagePosition at);
void windAbove30(System& sys, MessagePosition at);
void invalidTime(System& sys, MessagePosition at);
void minutesAbove30(System& sys, MessagePosition at);

}  // namespace korvale::msg
