// The millisecond clock: SDL's 32-bit tick counter, or the fixed-step source that makes
// offline runs repeatable.
//
// Units: milliseconds (uint32_t readings, wrapping at 2^32 like the system timer);
// frames per second for the fixed step.
#include "platform/clock.h"

#include <SDL2/SDL.h>

namespace {

struct ClockState {
  bool fixedStep = false;
  int32_t fromMs = 0;
  int32_t framesPerSecond = 0;
  int64_t frameIndex = 0;
  // Readings are the source's minus holdOffset, the time spent held; while held they
  // stay at heldReading.
  bool held = false;
  uint32_t heldReading = 0;
  uint32_t holdOffset = 0;
  uint32_t timelineOrigin = 0;  // the reading at timeline 0 ms
};
ClockState Clock;

uint32_t ReadSourceMs() {
  if (!Clock.fixedStep) return SDL_GetTicks();
  // from + floor(k * 1000 / fps), in 64 bits so long runs at high rates cannot overflow.
  int64_t ms = Clock.fromMs + Clock.frameIndex * 1000 / Clock.framesPerSecond;
  return static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t ReadClockMs() {
  if (Clock.held) return Clock.heldReading;
  return ReadSourceMs() - Clock.holdOffset;
}

void ResetClock() { Clock = ClockState{}; }

void UseFixedStepClock(int32_t fromMs, int32_t framesPerSecond) {
  Clock.fixedStep = framesPerSecond > 0;
  Clock.fromMs = fromMs;
  Clock.framesPerSecond = framesPerSecond;
  Clock.frameIndex = 0;
  Clock.held = false;
  Clock.holdOffset = 0;
}

bool FixedStepClockActive() { return Clock.fixedStep; }

void AdvanceFixedStepClock() {
  if (Clock.fixedStep) ++Clock.frameIndex;
}

int64_t FixedStepFrameIndex() { return Clock.frameIndex; }

void PauseClock() {
  if (Clock.held) return;
  Clock.heldReading = ReadClockMs();
  Clock.held = true;
}

void ResumeClock() {
  if (!Clock.held) return;
  Clock.holdOffset = ReadSourceMs() - Clock.heldReading;
  Clock.held = false;
}

bool ClockPaused() { return Clock.held; }

void StartTimelineAt(int32_t timelineMs) { Clock.timelineOrigin = ReadClockMs() - static_cast<uint32_t>(timelineMs); }

int32_t ReadTimelineMs() { return static_cast<int32_t>(ReadClockMs() - Clock.timelineOrigin); }

uint32_t ReadWallClockMs() { return SDL_GetTicks(); }

void SleepMs(uint32_t ms) { SDL_Delay(ms); }
