// The driver of the passes: the program describes its pass, the platform calls it frame after
// frame until it says stop and then ends the program with its exit code. On the desktop a
// plain loop; in the page the browser's animation frames, which also report the run's status
// to the page's script.
#pragma once

#include <cstdint>

struct PassDriverDesc {
  bool (*runPass)();          // one pass; false once the program is to end
  int (*exitCode)();          // the exit code, once runPass has said stop
  bool (*lastPassIdle)();     // the last pass presented nothing new: a driver may wait for input
  bool (*fixedStepActive)();  // the fixed-step clock runs: passes need not wait for the display
  // The run's status after a pass: timeline milliseconds, music position in bytes, paused.
  int32_t (*timelineMs)();
  uint32_t (*musicPosition)();
  bool (*paused)();
};

// Whether this platform can hold a presented frame back until its camera cut is heard
// (a page presents when its animation frame returns, and so cannot).
extern const bool PassDriverHoldsFrames;

// Never returns: the program ends with desc.exitCode() after the last pass.
[[noreturn]] void DrivePasses(const PassDriverDesc& desc);
