// The timeline's JSON: the rows in evaluation order, the segments' first milliseconds, the
// camera cuts in time order and the show's end.
#include "segments/timeline.h"

#include <cstdio>

namespace {

const char* WindowStartName(WindowStart from) {
  switch (from) {
    case WindowStart::Open: return "open";
    case WindowStart::After: return "after";
    case WindowStart::At: return "at";
  }
  return "";
}

// Cuts anything past 199 characters without notice, so each call formats one short piece; the
// arguments must match the format's specifiers.
template <typename... Values>
std::string FormatLine(const char* format, Values... values) {
  char line[200];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// A comma after every element but the last, since JSON allows no trailing one; adding to index
// keeps a count of 0 from wrapping.
const char* Separator(size_t index, size_t count) { return index + 1 < count ? "," : ""; }

}  // namespace

std::string FormatTimelineJson() {
  std::string out = FormatLine("{\n  \"end_ms\": %d,\n  \"rows\": [\n", TimelineEndMs);
  for (size_t k = 0; k < SegmentSchedule.size(); ++k) {
    const SegmentRow& row = SegmentSchedule[k];
    // Names go in unescaped, so they must hold no quote or backslash. LogoHold, open after 7500,
    // gets first_ms 7501.
    out += FormatLine("    {\"name\": \"%s\", \"start_ms\": %d, \"end_ms\": %d, \"start\": \"%s\", \"first_ms\": %d}%s\n",
                      row.name, row.startMs, row.endMs, WindowStartName(row.from), FirstDrawnMs(row),
                      Separator(k, SegmentSchedule.size()));
  }
  out += "  ],\n  \"segment_starts_ms\": [";
  for (size_t k = 0; k < SegmentStarts.size(); ++k) {
    out += FormatLine("%d%s", SegmentStarts[k], k + 1 < SegmentStarts.size() ? ", " : "");
  }
  out += "],\n  \"cuts\": [\n";
  for (size_t k = 0; k < CameraCutList.size(); ++k) {
    const CameraCut& cut = CameraCutList[k];
    const SegmentRow& row = SegmentSchedule[cut.row];
    out += FormatLine("    {\"segment\": \"%s\", \"first_ms\": %d", row.name, cut.firstMs);
    // Cuts at a window's start carry -1, which must not index the offsets. TerrainFlight's first
    // cut has base 25000 and offset 2992, hence first_ms 27993.
    if (cut.offsetIndex >= 0) {
      out += FormatLine(", \"base_ms\": %d, \"offset_ms\": %d", row.cutBaseMs, CameraCutOffsets[cut.offsetIndex]);
    }
    // Closes the object left open above, with or without the optional pair.
    out += FormatLine("}%s\n", Separator(k, CameraCutList.size()));
  }
  out += "  ]\n}\n";
  return out;
}
