// --benchmark-capture: what capturing costs on this machine. The same span is run by child
// players, first as a plain --benchmark, then captured into a temporary file of each form
// (.mp4, .mkv, .webm, a PNG folder), in five interleaved rounds; each form's fastest wall
// time is set beside the benchmark's fastest.
//
// Units: wall-clock seconds of a whole child run (start-up and loading included, the same
// for every form); ratios to the benchmark's run.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

struct CaptureCost {
  std::string form;      // "benchmark", ".mp4", ".mkv", ".webm", "PNG folder"
  double seconds = 0;    // the fastest of the rounds
  double ratio = 0;      // seconds / the benchmark's seconds
};

// The plain lines and the JSON member ("capture": [...]) of finished runs.
std::string FormatCaptureCostTable(const std::vector<CaptureCost>& costs);
std::string FormatCaptureCostJson(const std::vector<CaptureCost>& costs);

// Runs the children (the benchmark's own table goes to standard output as usual), prints
// the capture lines and, with --benchmark-json, writes the benchmark's JSON with the
// "capture" member added. Returns the exit code: 0, or 1 when a run failed.
int RunCaptureBenchmark(const ProgramOptions& options);
