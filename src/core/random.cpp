#include "core/random.h"

#include <cmath>

namespace korvale {

UniformRandom UniformRandom::fromSecondsSinceMidnight(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // Milliseconds of the day: below 2^27, so the conversion is exact.
  return UniformRandom(static_cast<std::uint64_t>(std::fmod(seconds, 86400.0) * 1000.0));
}

double UniformRandom::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;  // 53 bits: exactly representable, below 1
}

}  // namespace korvale
