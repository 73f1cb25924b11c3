// The schedule table and its look-up.
//
// Units: timeline milliseconds.
#include "segments/segment_schedule.h"

#include "segments/camera_cuts.h"
#include "segments/data_set.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"

// The schedule, in evaluation order, its windows bounded by the named times of the ramps and
// the camera cuts; the replay windows include their lower bound, every other window
// excludes both bounds.
const SegmentRow SegmentSchedule[SegmentRowCount] = {
    {"TerrainFlight", [](int32_t t) { return TerrainFadeEndMs < t && t < ReplayWindows[0].start; }, TerrainFlight},
    {"TerrainReplay", [](int32_t t) { return ReplayWindows[0].start <= t && t < ReplayWindows[0].end; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return ReplayWindows[1].start <= t && t < ReplayWindows[1].end; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return ReplayWindows[2].start <= t && t < ReplayWindows[2].end; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return ReplayWindows[3].start <= t && t < ReplayWindows[3].end; }, TerrainReplay},
    {"LogoAssemble", [](int32_t t) { return t < LogoAssembleEndMs; }, LogoAssemble},
    {"LogoHold", [](int32_t t) { return LogoAssembleEndMs < t && t < LogoToTitleStartMs; }, LogoHold},
    {"LogoToTitle", [](int32_t t) { return LogoToTitleStartMs < t && t < TerrainStartMs; }, LogoToTitle},
    {"TerrainFadeIn", [](int32_t t) { return TerrainStartMs < t && t < TerrainFadeEndMs; }, TerrainFadeIn},
    {"WaveGridBurst", [](int32_t t) { return ReplayWindows[ReplayCount - 1].end < t && t < LabStartMs; }, WaveGridBurst},
    {"LabVentilator", [](int32_t t) { return LabStartMs < t && t < GreetingsStartMs; }, LabVentilator},
    {"GreetingsScroller", [](int32_t t) { return GreetingsStartMs < t && t < SmokeStartMs; }, GreetingsScroller},
    {"LabSmoke", [](int32_t t) { return SmokeStartMs < t && t < SmokeFadeStartMs; }, LabSmoke},
    {"LabSmokeFade", [](int32_t t) { return SmokeFadeStartMs < t && t < CreditsAssembleStartMs; }, LabSmokeFade},
    {"CreditsAssemble", [](int32_t t) { return CreditsAssembleStartMs < t && t < CreditsHoldStartMs; }, CreditsAssemble},
    {"CreditsScatter", [](int32_t t) { return CreditsScatterStartMs < t && t < TimelineEndMs; }, CreditsScatter},
    {"CreditsHold", [](int32_t t) { return CreditsHoldStartMs < t && t < CreditsScatterStartMs; }, CreditsHold},
};

// Scans the table from row 0 and takes the first hit, so the result is a table position, not a
// rank in time: 8000 gives 6 (LogoHold), and 184000 gives 16 (CreditsHold), although
// CreditsScatter, which plays later, is row 15. The four replays share one name and one procedure,
// so only the index tells them apart.
int FindSegmentRow(int32_t t) {
  for (int row = 0; row < SegmentRowCount; ++row) {
    // Each row's own condition decides, so the bounds are kept in the table alone. LogoAssemble
    // has no lower bound, so a negative t gives row 5.
    if (SegmentSchedule[row].inWindow(t)) return row;
  }
  // Gaps include single milliseconds where two windows meet but both exclude the bound: at 7500
  // LogoAssemble has ended and LogoHold has not begun, and 9600 and 175400 behave alike. Test for
  // -1 before indexing SegmentSchedule.
  return -1;
}
