// The timeline as one ordered table: the schedule's 17 rows in evaluation order, each a
// segment's name, its window of timeline time, the procedure that draws it and its camera
// cuts. The main loop's schedule, the camera-cut list, the segments' first milliseconds
// (Page Up/Down), the names of the status line and the benchmark and the player's
// --timeline all derive from it; the segments' ramps and the data set's generator
// (tools/datagen) take their times from it.
//
// Header only and free of GL: the procedures are only declared, so the generator, which
// reads the times in constant expressions alone, links none of them.
//
// Units: timeline milliseconds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "segments/segments.h"

// Where a window begins; every window ends before its end millisecond.
enum class WindowStart : uint8_t {
  Open,   // no lower bound, t < end; startMs is the timeline's first millisecond, 0
  After,  // start < t < end: the boundary millisecond belongs to no segment
  At,     // start <= t < end
};

// The camera cuts a row makes while it draws.
enum class CameraCuts : uint8_t {
  None,
  OnOffsets,  // on every CameraCutOffsets entry counted from cutBaseMs, once that is passed
  AtStart,    // one, at the window's first millisecond
};

struct SegmentRow {
  const char* name;
  int32_t startMs;
  int32_t endMs;
  WindowStart from;
  void (*draw)(int32_t t);
  CameraCuts cuts = CameraCuts::None;
  int32_t cutBaseMs = 0;  // with CameraCuts::OnOffsets
};

inline constexpr int SegmentRowCount = 17;
inline constexpr std::array<SegmentRow, SegmentRowCount> SegmentSchedule = {{
    {"TerrainFlight", 25500, 62500, WindowStart::After, TerrainFlight, CameraCuts::OnOffsets, 25000},
    {"TerrainReplay", 62500, 65650, WindowStart::At, TerrainReplay, CameraCuts::AtStart},
    {"TerrainReplay", 65650, 68800, WindowStart::At, TerrainReplay, CameraCuts::AtStart},
    {"TerrainReplay", 68800, 71950, WindowStart::At, TerrainReplay, CameraCuts::AtStart},
    {"TerrainReplay", 71950, 75100, WindowStart::At, TerrainReplay, CameraCuts::AtStart},
    {"LogoAssemble", 0, 7500, WindowStart::Open, LogoAssemble},
    {"LogoHold", 7500, 9600, WindowStart::After, LogoHold},
    {"LogoToTitle", 9600, 25000, WindowStart::After, LogoToTitle},
    {"TerrainFadeIn", 25000, 25500, WindowStart::After, TerrainFadeIn},
    {"WaveGridBurst", 75100, 87600, WindowStart::After, WaveGridBurst},
    {"LabVentilator", 87600, 124800, WindowStart::After, LabVentilator, CameraCuts::OnOffsets, 87400},
    {"GreetingsScroller", 124800, 149800, WindowStart::After, GreetingsScroller},
    {"LabSmoke", 149800, 174000, WindowStart::After, LabSmoke},
    {"LabSmokeFade", 174000, 175400, WindowStart::After, LabSmokeFade},
    {"CreditsAssemble", 175400, 183833, WindowStart::After, CreditsAssemble},
    {"CreditsScatter", 192266, 200700, WindowStart::After, CreditsScatter},
    {"CreditsHold", 183833, 192266, WindowStart::After, CreditsHold},
}};

// The camera cuts of the rows that cut on offsets: the same 24, in time with the music. They
// come in pairs about 3.1 s apart (the even entries start a pair), and the last two singly.
inline constexpr int CameraCutCount = 24;
inline constexpr int32_t CameraCutOffsets[CameraCutCount] = {
    2992,  3190,  6083,  6280,  9214,  9412,  12263, 12424, 15434, 15633, 18525, 18724,
    21654, 21891, 24744, 24942, 27915, 28114, 31007, 31202, 34055, 34334, 35878, 37384};
inline constexpr int CameraCutPairCount = 11;

constexpr bool InWindow(const SegmentRow& row, int32_t t) {
  switch (row.from) {
    case WindowStart::Open: return t < row.endMs;
    case WindowStart::After: return row.startMs < t && t < row.endMs;
    case WindowStart::At: return row.startMs <= t && t < row.endMs;
  }
  return false;
}

// The first millisecond of the timeline that the row draws.
constexpr int32_t FirstDrawnMs(const SegmentRow& row) {
  return row.from == WindowStart::After ? row.startMs + 1 : row.startMs;
}

// Index of the row whose window holds t, or -1 in a gap (windows never overlap).
constexpr int FindSegmentRow(int32_t t) {
  for (int row = 0; row < SegmentRowCount; ++row) {
    if (InWindow(SegmentSchedule[row], t)) return row;
  }
  return -1;
}

// Index of the `nth` row named `name` (from 0, in evaluation order), or -1. Indexing the
// schedule with it in a constant expression fails to compile for a name it lacks.
constexpr int FindNamedRow(std::string_view name, int nth = 0) {
  for (int row = 0; row < SegmentRowCount; ++row) {
    if (name == SegmentSchedule[row].name && nth-- == 0) return row;
  }
  return -1;
}
constexpr const SegmentRow& NamedRow(std::string_view name, int nth = 0) {
  return SegmentSchedule[FindNamedRow(name, nth)];
}

// The rows in timeline order: by the first millisecond they draw.
constexpr std::array<int, SegmentRowCount> OrderRowsInTime() {
  std::array<int, SegmentRowCount> rows{};
  for (int row = 0; row < SegmentRowCount; ++row) rows[row] = row;
  std::sort(rows.begin(), rows.end(), [](int a, int b) {
    return FirstDrawnMs(SegmentSchedule[a]) < FirstDrawnMs(SegmentSchedule[b]);
  });
  return rows;
}
inline constexpr std::array<int, SegmentRowCount> RowsInTime = OrderRowsInTime();

// The show ends where its last window does.
inline constexpr int32_t TimelineEndMs = SegmentSchedule[RowsInTime.back()].endMs;

// The windows tile the timeline from 0 to its end, each beginning where the one before it ends.
constexpr bool WindowsTileTimeline() {
  if (SegmentSchedule[RowsInTime.front()].from != WindowStart::Open) return false;
  if (SegmentSchedule[RowsInTime.front()].startMs != 0) return false;
  for (int k = 1; k < SegmentRowCount; ++k) {
    const SegmentRow& row = SegmentSchedule[RowsInTime[k]];
    if (row.from == WindowStart::Open || row.startMs != SegmentSchedule[RowsInTime[k - 1]].endMs) return false;
  }
  return true;
}
static_assert(WindowsTileTimeline());

// The first millisecond of every segment, ascending: where Page Up and Page Down lead.
constexpr std::array<int32_t, SegmentRowCount> ListSegmentStarts() {
  std::array<int32_t, SegmentRowCount> starts{};
  for (int k = 0; k < SegmentRowCount; ++k) starts[k] = FirstDrawnMs(SegmentSchedule[RowsInTime[k]]);
  return starts;
}
inline constexpr std::array<int32_t, SegmentRowCount> SegmentStarts = ListSegmentStarts();

// One camera cut: the row that makes it, the first millisecond the new camera shows, and the
// offset it counts (-1 for a cut at a window's start).
struct CameraCut {
  int row;
  int32_t firstMs;
  int offsetIndex;
};
constexpr int CountCameraCuts() {
  int count = 0;
  for (const SegmentRow& row : SegmentSchedule) {
    if (row.cuts == CameraCuts::OnOffsets) count += CameraCutCount;
    if (row.cuts == CameraCuts::AtStart) ++count;
  }
  return count;
}
inline constexpr int CameraCutListCount = CountCameraCuts();
constexpr std::array<CameraCut, CameraCutListCount> ListCameraCuts() {
  std::array<CameraCut, CameraCutListCount> cuts{};
  int n = 0;
  for (int row : RowsInTime) {
    const SegmentRow& segment = SegmentSchedule[row];
    if (segment.cuts == CameraCuts::AtStart) cuts[n++] = {row, FirstDrawnMs(segment), -1};
    if (segment.cuts != CameraCuts::OnOffsets) continue;
    for (int k = 0; k < CameraCutCount; ++k) cuts[n++] = {row, segment.cutBaseMs + CameraCutOffsets[k] + 1, k};
  }
  return cuts;
}
inline constexpr std::array<CameraCut, CameraCutListCount> CameraCutList = ListCameraCuts();

// Every cut lies inside the window of its row, and the list ascends.
constexpr bool CutsInTheirWindows() {
  for (int k = 0; k < CameraCutListCount; ++k) {
    if (!InWindow(SegmentSchedule[CameraCutList[k].row], CameraCutList[k].firstMs)) return false;
    if (k > 0 && CameraCutList[k - 1].firstMs >= CameraCutList[k].firstMs) return false;
  }
  return true;
}
static_assert(CutsInTheirWindows());

// The first timeline millisecond of every camera cut, ascending: the whole picture changes
// there, on a beat of the music.
constexpr std::array<int32_t, CameraCutListCount> ListCameraChanges() {
  std::array<int32_t, CameraCutListCount> moments{};
  for (int k = 0; k < CameraCutListCount; ++k) moments[k] = CameraCutList[k].firstMs;
  return moments;
}
inline constexpr std::array<int32_t, CameraCutListCount> CameraChanges = ListCameraChanges();

// The bases of the two rows that cut on the offsets.
inline constexpr int32_t TerrainCutBaseMs = NamedRow("TerrainFlight").cutBaseMs;
inline constexpr int32_t LabCutBaseMs = NamedRow("LabVentilator").cutBaseMs;

// The scenes' normal frame: scene frame 0 is at TerrainStartMs, where the terrain fades in,
// and the terrain flight and the laboratory advance one scene frame per SceneFrameMs.
inline constexpr int32_t TerrainStartMs = NamedRow("TerrainFadeIn").startMs;
inline constexpr double SceneFrameMs = 38.0;

// The table, its cuts and its end as JSON, for scripts and tests (the player's --timeline).
std::string FormatTimelineJson();
