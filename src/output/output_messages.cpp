/*
 * Puts up the one-line notice for a printout; the callers in printouts.cpp show it before the
 * printer job starts.
 */
#include "output/output_messages.h"

namespace korvale::msg {

void printingInProgress(System& sys) {
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition, {"PRINTING IN PROGRESS"});
}

void printing(System& sys, ExerciseKind kind, const std::string& ident) {
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition, {"PRINTING " + kindText(kind) + ident});
}

}  // namespace korvale::msg
