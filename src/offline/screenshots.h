// --screenshot: frames of a fixed-step run saved as PNG files, each the first frame whose
// clock reads the requested time or later (read before it is presented: the picture that
// frame shows); the run ends after the last one.
//
// Units: milliseconds of timeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "offline/offline_hooks.h"

struct ScreenshotRequest {
  int32_t timelineMs = 0;
  std::string file;
};

// The frame hook that saves `shots` (in any order; several may name the same frame). A file
// that cannot be written ends the program with ExitOutputError and a line naming it.
OfflineHooks MakeScreenshotHooks(std::vector<ScreenshotRequest> shots);
