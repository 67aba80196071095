#pragma once
// A small uniform random generator on [0, 1), seeded from the time of day so
// that two runs differ (SplitMix64: fast, and every seed gives a full-quality
// sequence).
#include <cstdint>

namespace korvale {

class UniformRandom {
 public:
  explicit UniformRandom(std::uint64_t seed) : state_(seed) {}
  // Seeded from the seconds since midnight (the fraction counts too, so two
  // seeds within one second differ).
  static UniformRandom fromSecondsSinceMidnight(double seconds);

  // The next number, 0 <= r < 1.
  double next();

 private:
  std::uint64_t state_;
};

}  // namespace korvale
