// The program-wide pseudo-random generator. One sequence for the whole program, never
// seeded: the loading phase, the noise textures, the sound player's random play mode
// and the segments all draw from it in program order, so every run draws the same.
//
// A 32-bit linear congruential generator: seed = seed * 134775813 + 1 (mod 2^32), and
// Random(n) = (seed * n) >> 32 computed in 64 bits on the new seed.
#pragma once

#include <cstdint>

struct RandomState {
  uint32_t seed = 0;
  uint64_t draws = 0;  // how many numbers were drawn since the start (for tests and tools)
};
extern RandomState RandomGenerator;

// An integer from 0 to n - 1; n <= 0 yields 0 (and still advances the sequence).
int32_t Random(int32_t n);

// Back to the state at program start (tests only: the program never reseeds).
void ResetRandom();
