// --benchmark-capture: what capturing costs on this machine. The same span is run by child
// players, first as a plain --benchmark, then captured into a temporary file of each form
// (.mp4, .mkv, .webm, a PNG folder), in five interleaved rounds; each form's fastest wall
// time is set beside the benchmark's fastest.
//
// Units: wall-clock seconds of a whole child run (start-up and loading included, the same
// for every form); ratios to the benchmark's run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CaptureCost {
  std::string form;      // "benchmark", ".mp4", ".mkv", ".webm", "PNG folder"
  double seconds = 0;    // the fastest of the rounds
  double ratio = 0;      // seconds / the benchmark's seconds
};

// The plain lines and the JSON member ("capture": [...]) of finished runs.
std::string FormatCaptureCostTable(const std::vector<CaptureCost>& costs);
std::string FormatCaptureCostJson(const std::vector<CaptureCost>& costs);

// The span every child run covers, with the size and frame rate of this run.
struct CaptureBenchmarkRequest {
  bool modeGiven = false;  // --mode; otherwise the children's own default
  int32_t width = 0, height = 0, colourBits = 0;
  int32_t fromMs = 0;
  int32_t untilMs = 0;
  int32_t fps = 0;         // 0: the children's default
  std::string jsonPath;    // --benchmark-json; empty: none
};

// Runs the children (the benchmark's own table goes to standard output as usual), prints
// the capture lines and, with a JSON path, writes the benchmark's JSON with the "capture"
// member added. Returns the exit code: 0, or ExitOutputError when a run failed.
int RunCaptureBenchmark(const CaptureBenchmarkRequest& request);
