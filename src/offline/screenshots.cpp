/*
 * Sorts the requests by time and walks them with one cursor kept inside the frame hook, writing a
 * PNG for each as the clock reaches it.
 */
#include "offline/screenshots.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/process_exit.h"
#include "offline/frame_grab.h"

OfflineHooks MakeScreenshotHooks(std::vector<ScreenshotRequest> shots) {
  std::stable_sort(shots.begin(), shots.end(),
                   [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.timelineMs < b.timelineMs; });
  OfflineHooks hooks;
  hooks.frameDrawn = [shots = std::move(shots), next = size_t{0}, frame = FrameImage{}](int32_t timelineMs) mutable {
    bool grabbed = false;
    // A frame at 1000 ms serves pending requests for 990 and 1000 alike, from one grab.
    for (; next < shots.size() && timelineMs >= shots[next].timelineMs; ++next) {
      if (!grabbed) GrabFrame(frame);
      grabbed = true;
      std::string error;
      if (!WriteFramePng(shots[next].file, frame, error)) {
        std::fprintf(stderr, "vantrelline: --screenshot: %s\n", error.c_str());
        ExitProgram(ExitOutputError);
      }
    }
    // With no requests this is false at the first drawn frame.
    return next < shots.size();
  };
  return hooks;
}
