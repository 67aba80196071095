/*
 * Builds the clock's HH:MM:SS text, dropping the fraction and wrapping at a full day, so 86400
 * gives 00:00:00.
 */
#include "platform/devices.h"

#include <cstdint>
#include <cstdio>

namespace korvale {

std::string Clock::timeText() {
  std::int64_t s = static_cast<std::int64_t>(secondsSinceMidnight()) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

}  // namespace korvale
