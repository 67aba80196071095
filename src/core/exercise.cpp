/*
 * Turns the single-precision leg count into a loop bound from 0 to 11; 40 gives 11.
 */
#include "core/exercise.h"

#include <cstdint>

#include "core/numbers.h"

namespace korvale {

int Exercise::legs() const {
  std::int64_t n = roundHalfEven(legCount);
  if (n < 0) return 0;
  if (n > kLegTableSize - 1) return kLegTableSize - 1;
  return static_cast<int>(n);
}

}  // namespace korvale
