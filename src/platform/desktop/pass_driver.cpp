// The desktop's driver of the passes: a plain loop.
#include "platform/pass_driver.h"

#include "base/process_exit.h"
#include "platform/wall_clock.h"

namespace {
// After an idle pass (paused) the loop waits this long for keys.
constexpr uint32_t IdleWaitMs = 10;
}  // namespace

const bool PassDriverHoldsFrames = true;

void DrivePasses(const PassDriverDesc& desc) {
  while (desc.runPass()) {
    if (desc.lastPassIdle()) SleepMs(IdleWaitMs);
  }
  ExitProgram(desc.exitCode());
}
