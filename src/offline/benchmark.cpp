/*
 * Times a run frame by frame and reports it per stretch of the schedule. The start hook resets the
 * shared state and takes the first clock readings; the frame hook then measures from the previous
 * reading to now and files the result under the current segment or gap. Once the timeline reaches
 * the end time, the collected samples are summarised, printed as a table and, if a path was given,
 * written as JSON. Summary and formatting work only on the data passed to them, without the shared
 * state.
 */
#include "offline/benchmark.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/process_exit.h"
#include "render/render.h"
#include "segments/timeline.h"

namespace {

constexpr const char* GapName = "(gap)";
constexpr double Percentile95 = 0.95;
constexpr double KiBPerMiB = 1024.0;

struct BenchmarkState {
  int32_t untilMs = 0;
  std::string jsonPath;
  std::vector<SegmentTiming> segments;  // in the order the run met them
  // Starts at -2 so that it equals neither a real row nor the -1 of a gap.
  int currentRow = -2;                  // schedule row of the last frame (-1: a gap)
  std::chrono::steady_clock::time_point programStart;
  // Negative means that no frame has been finished yet.
  double loadingMs = -1;                // until the first frame is in
  double loadingCpuMs = 0;
  std::chrono::steady_clock::time_point runStart;
  std::chrono::steady_clock::time_point frameStart;
  double frameStartCpuMs = 0;
};
BenchmarkState Benchmark;

// CPU time of the whole process, summed over its threads, so a frame's value can exceed its
// wall-clock time.
double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

// Takes a copy, so sorting leaves the caller's frame order alone. An even count averages the
// middle two: 1, 3, 5, 9 gives 4.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / KiBPerMiB;  // ru_maxrss is in KiB on Linux
}

// Prints the table and writes the JSON; false when the JSON cannot be written (said on
// standard error).
bool FinishBenchmark() {
  BenchmarkRun run;
  // Taken before the summaries and the output, so their cost stays out of the total.
  run.totalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Benchmark.runStart).count();
  for (const SegmentTiming& timing : Benchmark.segments) run.rows.push_back(SummariseTimings(timing));
  run.loadingMs = Benchmark.loadingMs;
  run.loadingCpuMs = Benchmark.loadingCpuMs;
  run.peakMiB = PeakResidentMiB();
  std::string table = FormatBenchmarkTable(run);
  std::fwrite(table.data(), 1, table.size(), stdout);
  if (Benchmark.jsonPath.empty()) return true;
  const std::string json = FormatBenchmarkJson(run);
  FILE* file = std::fopen(Benchmark.jsonPath.c_str(), "wb");
  const bool written = file && std::fwrite(json.data(), 1, json.size(), file) == json.size();
  // Buffered data may reach the disk only in fclose, so its failure counts as a failed write too.
  // An opened file is closed even after a short write.
  if ((file && std::fclose(file) != 0) || !written) {
    std::fprintf(stderr, "vantrelline: cannot write %s\n", Benchmark.jsonPath.c_str());
    return false;
  }
  return true;
}

bool BenchmarkFrameHook(int32_t timelineMs) {
  // Wait for the frame to be drawn, so its time is counted to it and not to the next.
  FinishDrawing();
  // One reading ends this frame and starts the next, so no time falls between frames; the hook's
  // own bookkeeping is charged to the following frame.
  auto now = std::chrono::steady_clock::now();
  double frameMs = std::chrono::duration<double, std::milli>(now - Benchmark.frameStart).count();
  Benchmark.frameStart = now;
  const double cpuNow = ProcessCpuMs();
  const double frameCpuMs = cpuNow - Benchmark.frameStartCpuMs;
  Benchmark.frameStartCpuMs = cpuNow;
  // True on the first call only. The processor time is the raw reading, since that clock counts
  // from the start of the process.
  if (Benchmark.loadingMs < 0) {
    Benchmark.loadingMs = std::chrono::duration<double, std::milli>(now - Benchmark.programStart).count();
    Benchmark.loadingCpuMs = cpuNow;
  }
  // The frame that reaches the end time goes into no segment; it only triggers the report. For
  // untilMs 1000, a frame at 1000 is left out of the rows.
  if (timelineMs >= Benchmark.untilMs) {
    if (!FinishBenchmark()) ExitProgram(ExitOutputError);
    return false;
  }
  int row = FindSegmentRow(timelineMs);
  // A new entry starts whenever the row changes, so each gap gets an entry of its own: rows 0, -1,
  // 1, -1 make four entries, two of them named "(gap)".
  if (row != Benchmark.currentRow || Benchmark.segments.empty()) {
    Benchmark.currentRow = row;
    // First and last time both start at this frame, which keeps them right for a segment of one
    // frame.
    Benchmark.segments.push_back({row >= 0 ? SegmentSchedule[row].name : GapName, {}, timelineMs, timelineMs, {}});
  }
  Benchmark.segments.back().frameMs.push_back(frameMs);
  Benchmark.segments.back().lastMs = timelineMs;
  Benchmark.segments.back().cpuMs.push_back(frameCpuMs);
  return true;
}

}  // namespace

BenchmarkSummary SummariseTimings(const SegmentTiming& timing) {
  BenchmarkSummary summary;
  summary.name = timing.name;
  summary.frames = static_cast<int64_t>(timing.frameMs.size());
  summary.firstMs = timing.firstMs;
  summary.lastMs = timing.lastMs;
  summary.cpuMedianMs = Median(timing.cpuMs);
  // Without frames the wall-clock figures stay 0; the code below needs at least one element.
  if (timing.frameMs.empty()) return summary;
  std::vector<double> sorted = timing.frameMs;
  std::sort(sorted.begin(), sorted.end());
  size_t n = sorted.size();
  summary.medianMs = Median(sorted);
  // Nearest rank counts from 1, hence the - 1 on the index. For 30 frames, 0.95 * 30 = 28.5 rounds
  // up to 29 and picks sorted[28]; for 10 frames the rank is 10, the worst frame.
  size_t rank = static_cast<size_t>(std::ceil(Percentile95 * n));
  summary.p95Ms = sorted[std::clamp<size_t>(rank, 1, n) - 1];
  summary.worstMs = sorted.back();
  return summary;
}

std::string FormatBenchmarkTable(const BenchmarkRun& run) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "loading %.1f ms to the first frame (processor %.1f ms)\n", run.loadingMs,
                run.loadingCpuMs);
  out += line;
  // The column widths here must match those of the row format below, or the headings drift off
  // their figures.
  std::snprintf(line, sizeof line, "%-18s %8s %10s %10s %10s\n", "segment", "frames", "median ms", "p95 ms",
                "worst ms");
  out += line;
  for (const BenchmarkSummary& row : run.rows) {
    std::snprintf(line, sizeof line, "%-18s %8lld %10.2f %10.2f %10.2f\n", row.name.c_str(),
                  static_cast<long long>(row.frames), row.medianMs, row.p95Ms, row.worstMs);
    out += line;
  }
  std::snprintf(line, sizeof line, "total %.1f s, peak memory %.1f MiB\n", run.totalSeconds, run.peakMiB);
  out += line;
  return out;
}

std::string FormatBenchmarkJson(const BenchmarkRun& run) {
  char line[240];
  std::snprintf(line, sizeof line, "{\n  \"loading_ms\": %.3f,\n  \"loading_cpu_ms\": %.3f,\n  \"segments\": [\n",
                run.loadingMs, run.loadingCpuMs);
  std::string out = line;
  const std::vector<BenchmarkSummary>& rows = run.rows;
  // Indexed so that the last row can leave out its comma, which JSON does not allow before the
  // closing bracket.
  for (size_t i = 0; i < rows.size(); ++i) {
    const BenchmarkSummary& row = rows[i];
    std::snprintf(line, sizeof line,
                  "    {\"name\": \"%s\", \"frames\": %lld, \"median_ms\": %.3f, \"p95_ms\": %.3f, \"worst_ms\": %.3f, "
                  "\"first_ms\": %d, \"last_ms\": %d, \"cpu_median_ms\": %.3f}%s\n",
                  row.name.c_str(), static_cast<long long>(row.frames), row.medianMs, row.p95Ms, row.worstMs,
                  row.firstMs, row.lastMs, row.cpuMedianMs, i + 1 < rows.size() ? "," : "");
    out += line;
  }
  std::snprintf(line, sizeof line, "  ],\n  \"total_seconds\": %.3f,\n  \"peak_memory_mib\": %.1f\n}\n",
                run.totalSeconds, run.peakMiB);
  out += line;
  return out;
}

OfflineHooks MakeBenchmarkHooks(int32_t untilMs, const std::string& jsonPath,
                                std::chrono::steady_clock::time_point programStart) {
  OfflineHooks hooks;
  // The arguments are captured by value because the hook runs after this function has returned.
  // Resetting the whole state here drops the samples of an earlier run.
  hooks.showStart = [untilMs, jsonPath, programStart] {
    Benchmark = BenchmarkState{};
    Benchmark.programStart = programStart;
    Benchmark.untilMs = untilMs;
    Benchmark.jsonPath = jsonPath;
    Benchmark.runStart = std::chrono::steady_clock::now();
    Benchmark.frameStart = Benchmark.runStart;
    // The baseline for the first frame's processor time; without it that frame would be charged
    // with all the loading work.
    Benchmark.frameStartCpuMs = ProcessCpuMs();
  };
  hooks.frameDrawn = BenchmarkFrameHook;
  return hooks;
}
