// The desktop's driver of the passes: a plain loop. It may hold a frame back until its
// camera cut is heard (a page presents when its animation frame returns, and does not).
#include "app/main_loop.h"
#include "sync/clock.h"
#include "platform/process_exit.h"
#include "segments/camera_cuts.h"

namespace {
// After an idle pass (paused) the loop waits this long for keys.
constexpr uint32_t IdleWaitMs = 10;
}  // namespace

void RunMainLoop() {
  SetPictureCuts(CameraChanges);
  while (RunOnePass()) {
    if (LastPassIdle()) SleepMs(IdleWaitMs);
  }
  ExitProgram(PassesExitCode());
}
