#include "platform/devices.h"

#include <cstdio>

namespace korvale {

std::string Clock::timeText() {
  long s = static_cast<long>(secondsSinceMidnight()) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

}  // namespace korvale
