// Camera cuts and replays of the 3D segments.
//
// Units: offsets and times in integer milliseconds; camera numbers count from 1, as the
// camera scene files are numbered; a cut row counts from 0 (-1: no row passed yet).
//
// The terrain and the laboratory cut on the same 24 offsets of the timeline (in time with
// the music), counted from their rows' base times, each with its own camera column. A row
// applies once the segment time d exceeds its offset strictly, and the last passed row decides.
#pragma once

#include <array>
#include <cstdint>

#include "segments/timeline.h"

constexpr int TerrainCutCameras[CameraCutCount] = {4, 5, 3, 1, 3, 4, 3, 2, 3, 5, 3, 1,
                                                   3, 4, 3, 2, 4, 5, 1, 3, 4, 5, 4, 3};
// The camera in force before the first cut: the loading phase gives it to the terrain; the
// laboratory copies it every frame until its first cut.
constexpr int FirstCutCamera = 2;
constexpr int LabCameraTurns = 4;  // laboratory rows take cameras 1, 2, 3, 4, 1, ...

// The last row whose offset d exceeds, or -1.
constexpr int LastCutRow(int32_t d) {
  int row = -1;
  for (int k = 0; k < CameraCutCount; ++k) {
    if (d > CameraCutOffsets[k]) row = k;
  }
  return row;
}

constexpr int LabCutCamera(int row) { return row % LabCameraTurns + 1; }

// Camera scene numbers in force at timeline time t.
constexpr int TerrainCameraAt(int32_t t) {
  const int row = LastCutRow(t - TerrainCutBaseMs);
  return row < 0 ? FirstCutCamera : TerrainCutCameras[row];
}
constexpr int LabCameraAt(int32_t t) {
  const int row = LastCutRow(t - LabCutBaseMs);
  return row < 0 ? FirstCutCamera : LabCutCamera(row);
}

// The four fast replays of the terrain, the schedule's TerrainReplay rows: [start, end) and
// the camera scene shown.
struct ReplayWindow {
  int32_t start;
  int32_t end;
  int camera;
};
constexpr int ReplayCount = 4;
constexpr int ReplayCameras[ReplayCount] = {1, 2, 5, 4};
constexpr std::array<ReplayWindow, ReplayCount> ListReplayWindows() {
  std::array<ReplayWindow, ReplayCount> windows{};
  for (int k = 0; k < ReplayCount; ++k) {
    const SegmentRow& row = NamedRow("TerrainReplay", k);
    windows[k] = {row.startMs, row.endMs, ReplayCameras[k]};
  }
  return windows;
}
constexpr std::array<ReplayWindow, ReplayCount> ReplayWindows = ListReplayWindows();
constexpr double ReplayMsPerFrame = 3.5;  // about eleven times the normal 38 ms

// Index of the replay window holding t, or -1.
constexpr int FindReplayWindow(int32_t t) {
  for (int k = 0; k < ReplayCount; ++k) {
    if (ReplayWindows[k].start <= t && t < ReplayWindows[k].end) return k;
  }
  return -1;
}

// Scene frame a replay shows at t: 0 at its first millisecond, just under 900 at its last.
constexpr float ReplayFrame(int32_t t, int32_t start) {
  return static_cast<float>((t - start) / ReplayMsPerFrame);
}
