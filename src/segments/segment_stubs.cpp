// Placeholders until each segment family is written: they draw nothing.
#include "segments/segments.h"

void LogoAssemble(int32_t) {}
void LogoHold(int32_t) {}
void LogoToTitle(int32_t) {}
void TerrainFadeIn(int32_t) {}
void TerrainFlight(int32_t) {}
void TerrainReplay(int32_t) {}
void WaveGridBurst(int32_t) {}
void LabVentilator(int32_t) {}
void GreetingsScroller(int32_t) {}
void LabSmoke(int32_t) {}
void LabSmokeFade(int32_t) {}
void CreditsAssemble(int32_t) {}
void CreditsHold(int32_t) {}
void CreditsScatter(int32_t) {}
