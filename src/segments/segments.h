// The segments of the timeline, one procedure per row of the schedule. Each draws one
// whole frame for the timeline time t (TimelineMs) when the main loop finds t in its
// window. Families: logo_title.cpp, terrain_flight.cpp, wave_grid.cpp, laboratory.cpp,
// greetings.cpp, lab_smoke.cpp, credits.cpp.
#pragma once

#include <cstdint>

void LogoAssemble(int32_t t);
void LogoHold(int32_t t);
void LogoToTitle(int32_t t);
void TerrainFadeIn(int32_t t);
void TerrainFlight(int32_t t);
void TerrainReplay(int32_t t);   // the replay whose window contains t
void WaveGridBurst(int32_t t);
void LabVentilator(int32_t t);
void GreetingsScroller(int32_t t);
void LabSmoke(int32_t t);
void LabSmokeFade(int32_t t);
void CreditsAssemble(int32_t t);
void CreditsHold(int32_t t);
void CreditsScatter(int32_t t);
