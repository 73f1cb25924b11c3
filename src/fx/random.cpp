/*
 * Advances one shared seed per call and scales it to the requested range.
 */
#include "fx/random.h"

RandomState RandomGenerator;

namespace {
constexpr uint32_t RandomMultiplier = 134775813u;
constexpr uint32_t RandomIncrement = 1u;
}  // namespace

int32_t Random(int32_t n) {
  RandomGenerator.seed = RandomGenerator.seed * RandomMultiplier + RandomIncrement;
  ++RandomGenerator.draws;
  if (n <= 0) return 0;
  // On the second draw from the start, seed 134775814 times 63, shifted, gives 1.
  return static_cast<int32_t>((static_cast<uint64_t>(RandomGenerator.seed) * static_cast<uint64_t>(n)) >> 32);
}

void ResetRandom() { RandomGenerator = RandomState{}; }
