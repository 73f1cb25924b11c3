// The millisecond clock. Three sources:
// - real: SDL's 32-bit millisecond ticks, wrapping like the system timer;
// - fixed-step (--fps, --screenshot, --capture, --benchmark): frame k reads
//   from + floor(k * 1000 / fps) until the main loop advances to frame k + 1, so every
//   read within one pass (the loop's and the segments') returns the same value;
// - music (real-time runs with sound): the timeline is the music's position as it is heard,
//   followed from the position the sound server reports as heard (sync/music_follower.h); if the output is
//   lost, the timeline goes on with the wall clock from where it stands.
// Either source can be held (the player's pause): readings stand still, and after the
// hold they go on from where they stood, so the held time never shows in a reading.
// Callers take differences of readings modulo 2^32 and read them as signed 32-bit.
#pragma once

#include <cstdint>
#include <span>

#include "platform/wall_clock.h"
#include "sync/music_follower.h"

uint32_t ReadClockMs();

// Back to the state the program starts with: the real source, no hold, the timeline's
// origin at reading 0.
void ResetClock();

// Switches to the fixed-step source: frame 0 reads fromMs.
void UseFixedStepClock(int32_t fromMs, int32_t framesPerSecond);
bool FixedStepClockActive();
void AdvanceFixedStepClock();     // the next frame; no effect on the real clock
int64_t FixedStepFrameIndex();    // k, the frame the fixed-step clock stands on

// What the audio output has to say when the music clock asks: nothing new, a report of a
// newly mixed buffer, or that the output is gone for good.
enum class MusicOutputState { Waiting, Report, Lost };
using MusicOutputPoll = MusicOutputState (*)(HeardMusic& report);
// Switches the timeline to the music source; `poll` is asked on every timeline reading.
// StartTimelineAt must follow once the music plays from its start position.
void UseMusicClock(MusicOutputPoll poll);
bool MusicClockActive();
// How long the last pass took from its timeline reading to its picture on screen: the music
// clock reads the music as it will be heard halfway through the frame's time on screen (the
// frame shows that much later and stays for about one more pass), so a cut is seen within
// half a frame of its beat, early or late, rather than up to a whole frame late.
void NotePassDurationUs(uint64_t us);

// The moments (timeline ms, ascending) from which the whole picture changes at once: the
// first millisecond of each camera change. With the music clock, the frame that first shows
// one is drawn for its time on screen after the change and presented when the change is
// heard, so a cut is seen on its beat rather than anywhere within half a frame of it (the
// frame before stays up that much longer). Empty: frames are presented when drawn.
void SetPictureCuts(std::span<const int32_t> cuts);
// ReadTimelineMs for the frame a pass draws; it also decides whether that frame shows a cut
// and so waits for it.
int32_t ReadFrameTimelineMs();
bool FrameWaitsForCut();
// Sleeps until the cut the coming frame shows is heard (at most two long passes) and returns
// the microseconds slept; no wait when the frame shows none or the music is no guide.
uint64_t WaitForFrameCut();

// Holds the clock at its current reading until ResumeClock; repeated calls change nothing.
void PauseClock();
void ResumeClock();
bool ClockPaused();

// The timeline's origin: StartTimelineAt(t) makes the reading now timeline time t (the player
// calls it right before the music starts, and on a jump).
void StartTimelineAt(int32_t timelineMs);
// Milliseconds since the origin: the difference is taken modulo 2^32 and read as signed,
// so a wrap of the 32-bit clock during the run does no harm.
int32_t ReadTimelineMs();
