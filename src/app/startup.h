// Start-up and shutdown: engine defaults, setup dialog (or --mode), display window,
// sound, soundtrack registration, initial GL state, loading phase, then the clock and the
// music, and the main loop for good.
#pragma once

#include <cstdint>

#include "app/options.h"

// Runs the whole program for the parsed options and returns (or exits with) its exit code.
int RunProgram(const ProgramOptions& options);
