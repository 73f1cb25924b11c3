#include "base/process_exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int StepCount = static_cast<int>(ShutdownStep::Count);

// Plain pointers and flags, constant-initialised: nothing here has a destructor, so the
// table is intact whenever the exit hook runs.
struct ProcessExitState {
  void (*actions[StepCount])() = {};
  bool hookRegistered = false;
  bool inExitHook = false;
};
ProcessExitState Exit;

void RunShutdownStepsAtExit() {
  Exit.inExitHook = true;
  RunShutdownSteps();
}

}  // namespace

void SetShutdownStep(ShutdownStep step, void (*action)()) {
  if (!Exit.hookRegistered) {
    std::atexit(RunShutdownStepsAtExit);
    Exit.hookRegistered = true;
  }
  Exit.actions[static_cast<int>(step)] = action;
}

void RunShutdownSteps() {
  for (auto& action : Exit.actions) {
    // Cleared first: a step that ends the process itself must not run twice.
    void (*run)() = action;
    action = nullptr;
    if (run) run();
  }
}

bool InExitHook() { return Exit.inExitHook; }

void ExitProgram(int exitCode) {
  RunShutdownSteps();
  std::fflush(stdout);
  std::exit(exitCode);
}

void ExitProgramImmediately(int exitCode) {
  RunShutdownSteps();
  std::fflush(stdout);
  _exit(exitCode);
}
