/*
 * Each function fixes the wording of one refusal and passes it with the caller's position to
 * showError, which adds the error style.
 */
#include "entry/entry_messages.h"

namespace korvale::msg {

namespace {
// The default suits messages shown alone. The TAS refusals pass their own choice, because two can
// be on the screen at once: 42 is both below 60 and no multiple of 5.
void showError(System& sys, MessagePosition at, MessageLines lines, ScreenUnder under = ScreenUnder::Save) {
  showMessage(sys, MessageStyle::Error, at, lines, under);
}
}  // namespace

// The text is the constant that autoTasRefusal also returns, so screen and plain message read
// alike.
void tasBelow60(System& sys, MessagePosition at, ScreenUnder under) {
  showError(sys, at, {kTasBelow60Text}, under);
}
void tasAbove120(System& sys, MessagePosition at, ScreenUnder under) {
  showError(sys, at, {kTasAbove120Text}, under);
}
void multiplesOf5Kts(System& sys, MessagePosition at, ScreenUnder under) {
  showError(sys, at, {kMultiplesOf5KtsText}, under);
}
void mapScaleRange(System& sys, MessagePosition at) {
  showError(sys, at, {"SCALES BETWEEN 1:50000 AND", "1:500000 FOR INPUT IN mm,", "OR SCALE=1 FOR INPUT IN Nm"});
}
void tooManyTurningPoints(System& sys, MessagePosition at) { showError(sys, at, {"NOT MORE THAN 7 TP ALLOWED"}); }
void multiplesOf5Deg(System& sys, MessagePosition at) { showError(sys, at, {"MULTIPLES OF 5 DEG ONLY"}); }
void windAbove30(System& sys, MessagePosition at) { showError(sys, at, {">30 kts NOT ALLOWED"}); }
void invalidTime(System& sys, MessagePosition at) { showError(sys, at, {"NOT VALID TIME EXPRESSION"}); }
void minutesAbove30(System& sys, MessagePosition at) { showError(sys, at, {">30 MINUTES NOT ACCEPTED"}); }

}  // namespace korvale::msg
