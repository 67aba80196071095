/*
 * Passes the texts of the save and the selection to showMessage, putting in the kind, drive or
 * file name given; the two failures use the Error style, the search notice Information.
 */
#include "storage/storage_messages.h"

namespace korvale::msg {

void diskNotReady(System& sys) {
  showMessage(sys, MessageStyle::Error, positionFromCode(20.4f), {"DISK NOT READY.", "CHECK SELECTED DRIVE!"});
}

void noneFoundOnDrive(System& sys, ExerciseKind kind, const std::string& drive) {
  showMessage(sys, MessageStyle::Error, kDefaultMessagePosition,
              {"NO " + kindText(kind) + " FOUND ON DRIVE " + drive, "CONTINUE OR QUIT? [C/Q]"});
}

void searchingFor(System& sys, const std::string& name) {
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition, {"SEARCHING FOR " + name});
}

}  // namespace korvale::msg
