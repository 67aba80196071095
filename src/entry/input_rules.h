#pragma once
// The input rules of the general data screen: whether a value typed into a
// field may be taken into the exercise record. A refused value is announced
// next to its field and the typed text is discarded.
#include "core/cell_editor.h"
#include "core/system.h"

namespace korvale {

// Rows of the general data fields; the row is the field's number.
namespace field {
inline constexpr int kIdent = 3;
inline constexpr int kMapScale = 5;
inline constexpr int kTurningPoints = 7;
inline constexpr int kTas = 9;
inline constexpr int kWindDirection = 11;
inline constexpr int kWindSpeed = 13;
inline constexpr int kTakeOffTime = 15;
inline constexpr int kMinutesToStart = 17;
inline constexpr int kMinutesReturn = 19;
}  // namespace field

// Checks the entry of the field st.fieldRow. First closes the message of a
// previous refusal. On acceptance clears st.inputRejected (the take-off time's
// entryText is rewritten to HH:MM); on refusal shows the rule's message, empties
// st.entryText and sets st.inputRejected.
void checkInput(System& sys, FieldEditState& st);

// A multiple of 5 for the rules: the value rounded to a whole number (halves
// to even) leaves no remainder by 5 (-5 is one, -7 is not).
bool isMultipleOf5(float value);

// The rule code of a take-off time text (0: valid), and the text rewritten:
// four characters get a leading "0", then the first two and the last two
// characters are joined by ":".
struct TimeCheck {
  int ruleCode = 0;
  std::string text;
};
TimeCheck checkTakeOffTime(const std::string& entryText);

}  // namespace korvale
