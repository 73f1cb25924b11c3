// The desktop's driver of the passes: a plain loop.
#include "app/main_loop.h"
#include "platform/clock.h"
#include "platform/process_exit.h"

namespace {
// After an idle pass (paused) the loop waits this long for keys.
constexpr uint32_t IdleWaitMs = 10;
}  // namespace

void RunMainLoop() {
  while (RunOnePass()) {
    if (LastPassIdle()) SleepMs(IdleWaitMs);
  }
  ExitProgram(PassesExitCode());
}
