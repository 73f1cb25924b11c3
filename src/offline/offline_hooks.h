// What an offline mode (screenshots, capture, benchmark) adds to a run of the show: the
// start-up hands these to the loop inside the run's description (app/main_loop.h).
#pragma once

#include <cstdint>
#include <functional>

// Called after the segments have drawn a frame and before it is presented; false ends the
// run through the normal end.
using FrameHook = std::function<bool(int32_t timelineMs)>;

struct OfflineHooks {
  std::function<void()> showStart;  // once, right before the first frame; may be empty
  FrameHook frameDrawn;             // every frame of the show; may be empty
};
