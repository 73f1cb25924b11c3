// The wall clocks of platform/wall_clock.h in the page: the browser's high-resolution time
// (performance.now(), milliseconds with a fraction), the time base of the audio reports too.
#include <emscripten/emscripten.h>

#include "platform/wall_clock.h"

namespace {
constexpr double MicrosecondsPerMillisecond = 1000.0;
}  // namespace

uint32_t ReadWallClockMs() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

uint64_t ReadWallClockUs() { return static_cast<uint64_t>(emscripten_get_now() * MicrosecondsPerMillisecond); }

// The page's thread must never block: a wait is a poll of the clock until it is over.
void SleepMs(uint32_t ms) {
  const double until = emscripten_get_now() + ms;
  while (emscripten_get_now() < until) {
  }
}
