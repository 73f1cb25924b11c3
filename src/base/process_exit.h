// The program's one way out once it has started. Every end (the normal end, a quit, a fatal
// display error, a run-time error, a lost display) runs the shutdown steps in the fixed order
// below, each at most once, and then ends the process. The same steps run from an exit hook,
// so an exit taken inside a library still stops the sound and gives the desktop back.
#pragma once

#include "base/exit_codes.h"

// The order in which the steps run: the sound stops before the window and the display mode
// it plays over go away.
enum class ShutdownStep { StopSound, CloseDisplay, Count };

// Sets the action of a step (replacing an earlier one). The action stays callable until the
// process has ended: it must not use objects that static destructors tear down.
void SetShutdownStep(ShutdownStep step, void (*action)());

// Runs every step that has not run yet, in order.
void RunShutdownSteps();

// True while the steps run from the exit hook: other libraries' exit hooks (the GL driver's
// among them) may already have run, so a step then undoes only what outlives the process.
bool InExitHook();

// Runs the shutdown steps, flushes standard output and ends the process with `exitCode`.
[[noreturn]] void ExitProgram(int exitCode);

// The same, without other libraries' exit hooks: for an end inside a library call that
// cannot be finished (the display server gone), where those hooks could wait for it.
[[noreturn]] void ExitProgramImmediately(int exitCode);
