/*
 * Puts up the computation's two windows: an information note, and an error pairing a fixed line
 * with the caller's reason.
 */
#include "navcalc/navcalc_messages.h"

#include "navcalc/flight_plan.h"

namespace korvale::msg {

void calculating(System& sys) {
  showMessage(sys, MessageStyle::Information, kDefaultMessagePosition, {"CALCULATING"});
}

void planRefused(System& sys, const std::string& reason) {
  showMessage(sys, MessageStyle::Error, kDefaultMessagePosition, {kPlanRefusedLine, reason});
}

}  // namespace korvale::msg
