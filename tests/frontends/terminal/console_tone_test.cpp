#include "frontends/terminal/console_tone.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace korvale {
namespace {

TEST(ConsoleTone, RequestHoldsTheTimerCountAndTheMilliseconds) {
  const struct {
    int frequency, ticks;
    unsigned long request;
  } cases[] = {
      {70, 12, (659ul << 16) | 17045},  // the penalty tone: 1193182 / 70 Hz, 12 / 18.2 s
      {1000, 1, (55ul << 16) | 1193},
      {19, 1, (55ul << 16) | 62799},    // the lowest frequency the count holds
      {18, 1, 0},
      {70, 0, 0},
      {0, 12, 0},
      {70, 1200, 0},                   // longer than the request holds
  };
  for (const auto& c : cases)
    EXPECT_EQ(consoleToneRequest(c.frequency, c.ticks), c.request) << c.frequency << " Hz, " << c.ticks << " ticks";
}

// A pipe (like a terminal window's pseudo terminal) is no console: the
// caller rings the bell instead.
TEST(ConsoleTone, NoConsoleNoTone) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(playConsoleTone(fds[1], 70, 12));
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(playConsoleTone(-1, 70, 12));
}

}  // namespace
}  // namespace korvale
