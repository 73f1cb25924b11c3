// Playback controls of the real-time player: Space pauses and resumes, Left/Right jump
// 5 s, Page Up/Page Down to the start of the previous/next segment, Home to the start,
// comma/period step one frame back/forward while paused, F1 shows a status line.
//
// A jump to T puts back the state the loading phase left (timeline_state.h), moves the
// music to T and then sets the clock origin so the timeline reads T: the show is then in
// the state a run started with --from T is in, so jumps repeat exactly. While paused the
// clock is held, nothing is drawn, and the kept picture is presented again; a jump or a
// step while paused draws exactly one frame, on the held clock, at exactly its time.
//
// Units: timeline milliseconds; steps of 1/60 s counted from the time the pause began.
#pragma once

#include <cstdint>

constexpr int32_t SeekStepMs = 5000;
constexpr int32_t FrameStepsPerSecond = 60;

// Real-time runs only, right after the loading phase and before the clock starts: keeps
// the loaded state and takes keys from then on. Without it the player ignores keys.
void StartPlayback(int32_t endMs);

// Right after the window's events were pumped: acts on the keys pressed since. True when
// the pass goes on to draw a frame; false while paused with nothing new to draw (the kept
// picture is presented again when it is due, and the pass is otherwise idle).
bool BeginPlaybackPass();
// After the show has drawn its frame, before it is presented: keeps the picture a pause
// will hold and draws the status line.
void EndPlaybackPass();

// Where the keys lead from timeline time t (pure; TimelineEndMs past the last segment).
int32_t NextSegmentStartMs(int32_t t);
int32_t PreviousSegmentStartMs(int32_t t);
// base + steps frames of 1/60 s, rounded down to whole milliseconds.
int32_t FrameStepMs(int32_t base, int32_t steps);
