#include "frontends/terminal/console_tone.h"

#include <sys/ioctl.h>
#if defined(__linux__)
#include <linux/kd.h>
#endif

#include <cmath>

namespace korvale {
namespace {

constexpr double kTimerRate = 1193182;    // Hz of the PC's interval timer
constexpr double kClockTicksPerSecond = 18.2;
constexpr unsigned long kMaxField = 0xFFFF;

}  // namespace

unsigned long consoleToneRequest(int frequency, int ticks) {
  if (frequency <= 0 || ticks <= 0) return 0;
  const double count = std::round(kTimerRate / frequency);
  const double ms = std::round(ticks * 1000.0 / kClockTicksPerSecond);
  if (count < 1 || count > kMaxField || ms < 1 || ms > kMaxField) return 0;
  return (static_cast<unsigned long>(ms) << 16) | static_cast<unsigned long>(count);
}

bool playConsoleTone(int fd, int frequency, int ticks) {
#if defined(__linux__)
  const unsigned long request = consoleToneRequest(frequency, ticks);
  if (request == 0) return false;
  // Only a virtual console knows its keyboard type.
  char keyboardType = 0;
  if (::ioctl(fd, KDGKBTYPE, &keyboardType) != 0) return false;
  return ::ioctl(fd, KDMKTONE, request) == 0;
#else
  (void)fd;
  (void)frequency;
  (void)ticks;
  return false;
#endif
}

}  // namespace korvale
