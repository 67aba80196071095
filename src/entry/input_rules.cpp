/*
 * Judges one typed entry and leaves the outcome in the editing state; the exercise itself is not
 * written here. checkInput closes an old message, ruleCodeOf picks the tests by field row and
 * returns 0 or a rule code, and showRefusal turns that code into a message beside the field. The
 * TAS differs in that its messages appear during the tests.
 */
#include "entry/input_rules.h"

#include "entry/entry_messages.h"
#include "core/numbers.h"
#include "core/screen_kit.h"

namespace korvale {

namespace {

// Rule codes of the refusals.
constexpr int kScaleRange = 9201;
constexpr int kTooManyTurningPoints = 9210;
constexpr int kTasRule = 9220;  // its messages are shown as its tests fail
constexpr int kWindDirectionRule = 9231;
constexpr int kWindAbove30 = 9241;
constexpr int kWindNotMultipleOf5 = 9242;
constexpr int kTimeTooShort = 9251;
constexpr int kHoursAbove23 = 9253;
constexpr int kMinutesAbove59 = 9254;
constexpr int kStartMinutesAbove30 = 9260;
constexpr int kReturnMinutesAbove30 = 9270;

// The TAS tests show their messages at once, in order; the first message
// saves the screen, a second one must not replace that save, so that one
// removeMessage takes both windows away.
int checkTas(System& sys, float tas) {
  bool failed = false;
  // Evaluated anew at each call, so it sees whether an earlier test has failed: 42 saves the
  // screen for its first message and keeps that save for the second.
  auto under = [&] { return failed ? ScreenUnder::KeepEarlierSave : ScreenUnder::Save; };
  if (tas < 60) {
    msg::tasBelow60(sys, positionFromCode(9.649999f), under());
    failed = true;
  }
  if (tas > 120) {
    msg::tasAbove120(sys, positionFromCode(9.649999f), under());
    failed = true;
  }
  if (!isMultipleOf5(tas)) {
    msg::multiplesOf5Kts(sys, positionFromCode(9.629999f), under());
    failed = true;
  }
  return failed ? kTasRule : 0;
}

int ruleCodeOf(System& sys, FieldEditState& st) {
  const float v = st.entryValue;
  int code = 0;
  switch (st.fieldRow) {
    case field::kMapScale:
      // 1 is let through as a special value outside the range, while 0, 2 and 49999 are refused.
      if ((v != 1 && v < 50000) || v > 500000) code = kScaleRange;
      break;
    case field::kTurningPoints:
      if (v > 7) code = kTooManyTurningPoints;
      break;
    case field::kTas:
      code = checkTas(sys, v);
      break;
    case field::kWindDirection:
      if (v > 360 || !isMultipleOf5(v)) code = kWindDirectionRule;
      break;
    case field::kWindSpeed:
      if (v > 30) code = kWindAbove30;
      // This test comes second and overwrites the code above: 32 is announced as no multiple of 5,
      // but in mode "A" as above 30.
      if (!isMultipleOf5(v) && sys.settings.windSpeedMode != "A") code = kWindNotMultipleOf5;
      break;
    case field::kTakeOffTime: {
      TimeCheck t = checkTakeOffTime(st.entryText);
      // The rewritten text is stored even when the time is refused; checkInput then empties it.
      st.entryText = t.text;
      code = t.ruleCode;
      break;
    }
    case field::kMinutesToStart:
      if (v > 30) code = kStartMinutesAbove30;
      break;
    case field::kMinutesReturn:
      if (v > 30) code = kReturnMinutesAbove30;
      break;
    default:  // the ident: anything goes
      break;
  }
  return code;
}

void showRefusal(System& sys, int code) {
  switch (code) {
    case kScaleRange: msg::mapScaleRange(sys, positionFromCode(5.65f)); break;
    case kTooManyTurningPoints: msg::tooManyTurningPoints(sys, positionFromCode(7.65f)); break;
    case kWindDirectionRule: msg::multiplesOf5Deg(sys, positionFromCode(11.65f)); break;
    case kWindAbove30: msg::windAbove30(sys, positionFromCode(13.65f)); break;
    case kWindNotMultipleOf5: msg::multiplesOf5Kts(sys, positionFromCode(13.65f)); break;
    case kTimeTooShort:
    case kHoursAbove23:
    case kMinutesAbove59: msg::invalidTime(sys, positionFromCode(15.65f)); break;
    case kStartMinutesAbove30: msg::minutesAbove30(sys, positionFromCode(17.65f)); break;
    case kReturnMinutesAbove30: msg::minutesAbove30(sys, positionFromCode(19.65f)); break;
    default: break;  // the TAS messages are already shown
  }
}

}  // namespace

bool isMultipleOf5(float value) { return roundHalfEven(value) % 5 == 0; }

TimeCheck checkTakeOffTime(const std::string& entryText) {
  TimeCheck t;
  std::string text = entryText;
  // The checks go on after a failure and a later one may replace the code, which still ends in the
  // same message.
  if (text.size() < 4) t.ruleCode = kTimeTooShort;
  // "9:30" becomes "09:30" here. The middle character is not looked at, so "12.45" comes out as
  // "12:45".
  if (text.size() == 4) text = "0" + text;
  std::string hours = text.substr(0, 2);
  // The size test keeps size() - 2 from wrapping round on a text of fewer than two characters.
  std::string minutes = text.size() >= 2 ? text.substr(text.size() - 2) : text;
  if (leadingNumber(hours) > 23) t.ruleCode = kHoursAbove23;
  if (leadingNumber(minutes) > 59) t.ruleCode = kMinutesAbove59;
  t.text = hours + ":" + minutes;
  return t;
}

void checkInput(System& sys, FieldEditState& st) {
  // This has to come before the rules run, since the TAS tests open new windows at once and the
  // old one must be gone by then.
  if (st.inputRejected) removeMessage(sys);
  st.inputRejected = false;
  int code = ruleCodeOf(sys, st);
  if (code == 0) return;
  // Cleared only after the rules have run, because the time check reads the text and writes it
  // back.
  st.entryText.clear();
  showRefusal(sys, code);
  st.inputRejected = true;
}

}  // namespace korvale
