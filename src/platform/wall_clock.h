// The platform's wall clocks and sleep: whatever source the show's clock follows (sync/clock.h)
// and whatever hold, these run on.
#pragma once

#include <cstdint>

// Milliseconds of the platform's 32-bit tick counter (SDL's ticks), wrapping like the system timer (for rates of drawn frames).
uint32_t ReadWallClockMs();
// Microseconds of a monotonic clock (SDL's performance counter): the time base of the audio
// output's reports.
uint64_t ReadWallClockUs();
// Sleeps the calling thread for about `ms` milliseconds.
void SleepMs(uint32_t ms);
