// The loop the platform drives. The program after its window opened is a series of passes:
// RunOnePass does one and says whether another should follow, so any driver can call it (a
// plain loop on the desktop; an animation-frame callback in the page). The first passes are
// the loading phase, one step each with the loading picture presented between steps (the
// window's events wait for the show); then the show starts (the run's startShow: clock,
// music, playback keys; then the offline mode's showStart) and each pass pumps the window's
// events, reads the timeline clock once and sets the pass's time from it (BeginPass:
// TimelineMs and SceneFrame), runs every segment of the schedule (segments/timeline.h)
// whose window holds TimelineMs, and presents the frame; it ends at the run's end
// (TimelineEndMs, or --until) or on a quit. A paused show is a pass that presents the kept
// picture again and draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/exit_codes.h"
#include "offline/offline_hooks.h"
#include "segments/timeline.h"
#include "segments/timeline_pass.h"

// A run of the show, described once by the start-up and handed to the loop.
struct RunDescription {
  int32_t endMs = TimelineEndMs;            // the end of the timeline (--until)
  int normalEndExitCode = ExitTimelineEnd;  // the offline modes end with 0
  // Once, in the pass after the last loading step, right before the first frame: the clock,
  // the music, the playback keys. The offline hooks' showStart follows it.
  std::function<void()> startShow;
  OfflineHooks offline;                     // screenshot, capture or benchmark; empty for the show
};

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

// Takes `run` for the passes to come and hands them to the platform's driver
// (platform/pass_driver.h), which ends the program with the passes' exit code.
[[noreturn]] void RunMainLoop(RunDescription run);
