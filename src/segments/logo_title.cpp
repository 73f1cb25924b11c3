// The opening: the group logo assembles from ten trembling copies, holds, then trembles
// apart while the title card fades in. Purely 2D, drawn additively on black.
#include "segments/load_assets.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"

namespace {

constexpr float LogoCopyGrey = 0.1f;  // each of the ten shaken copies

void BeginLogoFrame() {
  ClearColourAndDepth();
  BindTexture(Assets.GroupLogoTexture);
  BeginScreenOverlay();
}

void SetGrey(double level) {
  const float c = static_cast<float>(level);
  SetColour(c, c, c);
}

}  // namespace

void LogoAssemble(int32_t t) {
  BeginLogoFrame();
  SetColour(LogoCopyGrey, LogoCopyGrey, LogoCopyGrey);
  DrawShakenRect(LogoRect, LogoAssembleAmplitude(t), LogoShake, OverlayAdditive);
}

void LogoHold(int32_t) {
  BeginLogoFrame();
  SetColour(1.0f, 1.0f, 1.0f);
  DrawScreenRect(LogoRect, OverlayAdditive);
}

void LogoToTitle(int32_t t) {
  const double u = LogoToTitleRamp(t);
  BeginLogoFrame();
  SetGrey(LogoToTitleGrey(u));  // below 0 once the logo has gone: clamped, still drawn
  DrawShakenRect(LogoRect, LogoToTitleAmplitude(u), LogoShake, OverlayAdditive);
  BindTexture(Assets.TitleTexture);
  SetGrey(u);  // above 1 once the title is full: clamped
  DrawScreenRect(FullScreenRect, OverlayAdditive);
}
