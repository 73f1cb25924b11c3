// The wall clocks and the sleep of platform/wall_clock.h on SDL: its 32-bit millisecond ticks and
// its performance counter.
#include <SDL2/SDL.h>

#include "platform/wall_clock.h"

namespace {
constexpr uint64_t MicrosecondsPerSecond = 1000000;
}  // namespace

uint32_t ReadWallClockMs() { return SDL_GetTicks(); }

uint64_t ReadWallClockUs() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t ticks = SDL_GetPerformanceCounter();
  // Whole seconds and the remainder apart, so the product cannot overflow.
  return ticks / frequency * MicrosecondsPerSecond + ticks % frequency * MicrosecondsPerSecond / frequency;
}

void SleepMs(uint32_t ms) { SDL_Delay(ms); }
