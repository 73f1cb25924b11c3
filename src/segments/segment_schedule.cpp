// The schedule table and its look-up.
//
// Units: timeline milliseconds.
#include "segments/segment_schedule.h"

#include "segments/data_set.h"
#include "segments/segments.h"

// The schedule, in evaluation order; the replay windows include their lower bound, every
// other window excludes both bounds.
const SegmentRow SegmentSchedule[SegmentRowCount] = {
    {"TerrainFlight", [](int32_t t) { return 25500 < t && t < 62500; }, TerrainFlight},
    {"TerrainReplay", [](int32_t t) { return 62500 <= t && t < 65650; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return 65650 <= t && t < 68800; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return 68800 <= t && t < 71950; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return 71950 <= t && t < 75100; }, TerrainReplay},
    {"LogoAssemble", [](int32_t t) { return t < 7500; }, LogoAssemble},
    {"LogoHold", [](int32_t t) { return 7500 < t && t < 9600; }, LogoHold},
    {"LogoToTitle", [](int32_t t) { return 9600 < t && t < 25000; }, LogoToTitle},
    {"TerrainFadeIn", [](int32_t t) { return 25000 < t && t < 25500; }, TerrainFadeIn},
    {"WaveGridBurst", [](int32_t t) { return 75100 < t && t < 87600; }, WaveGridBurst},
    {"LabVentilator", [](int32_t t) { return 87600 < t && t < 124800; }, LabVentilator},
    {"GreetingsScroller", [](int32_t t) { return 124800 < t && t < 149800; }, GreetingsScroller},
    {"LabSmoke", [](int32_t t) { return 149800 < t && t < 174000; }, LabSmoke},
    {"LabSmokeFade", [](int32_t t) { return 174000 < t && t < 175400; }, LabSmokeFade},
    {"CreditsAssemble", [](int32_t t) { return 175400 < t && t < 183833; }, CreditsAssemble},
    {"CreditsScatter", [](int32_t t) { return 192266 < t && t < TimelineEndMs; }, CreditsScatter},
    {"CreditsHold", [](int32_t t) { return 183833 < t && t < 192266; }, CreditsHold},
};

int FindSegmentRow(int32_t t) {
  for (int row = 0; row < SegmentRowCount; ++row) {
    if (SegmentSchedule[row].inWindow(t)) return row;
  }
  return -1;
}
