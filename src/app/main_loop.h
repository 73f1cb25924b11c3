// The main loop: per pass it pumps the window's events, reads the timeline clock once and
// sets the pass's time from it (BeginPass: TimelineMs and SceneFrame), runs every segment of
// the schedule (segments/segment_schedule.h) whose window holds TimelineMs, and presents the
// frame; it ends at TimelineEndMs (or --until) or on a quit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "segments/data_set.h"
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

// Formats the quit line: TimelineMs, the music position, and a second position reading
// divided by TimelineMs with 8 decimals (0 when TimelineMs is 0).
std::string FormatQuitLine(int32_t timelineMs, uint32_t position, uint32_t secondPosition);

[[noreturn]] void RunMainLoop();
