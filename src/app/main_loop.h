// The loop the platform drives. The program after its window opened is a series of passes:
// RunOnePass does one and says whether another should follow, so any driver can call it (a
// plain loop on the desktop; an animation-frame callback in the page). The first
// passes are the loading phase, one step each with the loading picture presented between
// steps (the window's events wait for the show); then the show starts (the start-up's StartShow hook: clock, music, playback keys,
// offline hooks) and each pass pumps the window's events, reads the timeline clock once and
// sets the pass's time from it (BeginPass: TimelineMs and SceneFrame), runs every segment of
// the schedule (segments/timeline.h) whose window holds TimelineMs, and presents the
// frame; it ends at TimelineEndMs (or --until) or on a quit. A paused show is a pass that
// presents the kept picture again and draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "segments/timeline.h"
#include "segments/timeline_pass.h"

// Hooks of the offline modes (screenshot, capture, benchmark): called after the
// segments have drawn and before the buffers are swapped; returning false ends the run
// through the normal end.
using FrameHook = std::function<bool(int32_t timelineMs)>;
void SetFrameHook(FrameHook hook);
// End of the timeline (default TimelineEndMs; --until).
void SetTimelineEnd(int32_t endMs);
// Exit code of the normal end (1; the offline modes end with 0).
void SetNormalEndExitCode(int exitCode);
// Called once, in the pass after the last loading step, right before the first frame.
void SetShowStart(std::function<void()> startShow);

// Formats the quit line: TimelineMs, the music position, and a second position reading
// divided by TimelineMs with 8 decimals (0 when TimelineMs is 0).
std::string FormatQuitLine(int32_t timelineMs, uint32_t position, uint32_t secondPosition);

// One pass: a loading step, the show's start, a frame of the show, or the paused picture.
// False once the program is to end (the quit line is printed by then); PassesExitCode is
// then the exit code.
bool RunOnePass();
int PassesExitCode();
// True when the last pass drew and presented nothing new (a paused show): a driver may wait
// for input before the next one.
bool LastPassIdle();

// Hands the passes to the platform's driver (platform/pass_driver.h), which ends the program
// with the passes' exit code.
[[noreturn]] void RunMainLoop();
