#include "platform/devices.h"

#include <cstdio>

namespace korvale {

std::string Clock::timeText() {
  const int s = static_cast<int>(static_cast<std::int64_t>(secondsSinceMidnight()) % 86400);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

}  // namespace korvale
