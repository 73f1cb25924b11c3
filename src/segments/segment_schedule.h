// The schedule of the timeline: 17 rows, each a segment's name, the window of timeline time
// it draws in and its procedure. The main loop draws every row whose window holds the pass's
// time; playback and the benchmark name and find segments with it.
//
// Units: timeline milliseconds.
#pragma once

#include <cstdint>

struct SegmentRow {
  const char* name;                  // the segment's name as in the schedule
  bool (*inWindow)(int32_t t);       // the row's condition, operators exactly as listed
  void (*draw)(int32_t t);
};
constexpr int SegmentRowCount = 17;
extern const SegmentRow SegmentSchedule[SegmentRowCount];

// Index of the row whose window holds t, or -1 in a gap (windows never overlap).
int FindSegmentRow(int32_t t);
