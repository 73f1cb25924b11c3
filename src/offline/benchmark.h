// The benchmark mode: a fixed-step run without sound, vsync or frame read-back, as fast as
// the machine goes, timing every frame and reporting per segment of the schedule (and per
// gap between segments): frames, median, 95th percentile and worst frame time. The JSON also
// gives the timeline time of each segment's first and last frame (so that a later run can
// cover one segment alone with --from and --until) and the median processor time of a frame
// (the software rasterizer's threads included), which other programs on a busy machine
// disturb far less than wall time. Before the frames comes the loading: the time from the
// program's start to the show's first frame, drawn.
//
// Units: frame and loading times in milliseconds of wall-clock or processor time; peak memory
// in MiB (resident).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "offline/offline_hooks.h"

struct SegmentTiming {
  std::string name;                // the schedule's name, or "(gap)"
  std::vector<double> frameMs;     // wall-clock time of each frame
  int32_t firstMs = 0;             // timeline time of the first and the last frame
  int32_t lastMs = 0;
  std::vector<double> cpuMs;       // processor time of each frame, every thread of the process
};

struct BenchmarkSummary {
  std::string name;
  int64_t frames = 0;
  double medianMs = 0;
  double p95Ms = 0;
  double worstMs = 0;
  int32_t firstMs = 0;
  int32_t lastMs = 0;
  double cpuMedianMs = 0;
};

// Median, 95th percentile (nearest rank) and worst of one segment's frames, and the median
// of their processor times.
BenchmarkSummary SummariseTimings(const SegmentTiming& timing);

struct BenchmarkRun {
  std::vector<BenchmarkSummary> rows;
  double loadingMs = 0;     // from the program's start to the show's first frame, drawn
  double loadingCpuMs = 0;  // processor time of the process by then (its start-up included)
  double totalSeconds = 0;  // from the first frame's start to the end
  double peakMiB = 0;
};

// The plain table and the JSON text of a finished run.
std::string FormatBenchmarkTable(const BenchmarkRun& run);
std::string FormatBenchmarkJson(const BenchmarkRun& run);

// The benchmark's hooks: its frames are timed from the show's start; at the end of the run
// (untilMs) the table goes to standard output and, with a non-empty jsonPath, the JSON into
// that file (one that cannot be written ends the program with ExitOutputError). `programStart`
// is when the program began, which its loading time counts from.
OfflineHooks MakeBenchmarkHooks(int32_t untilMs, const std::string& jsonPath,
                                std::chrono::steady_clock::time_point programStart);
