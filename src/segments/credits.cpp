// The credits: ten faint additive copies of one full-screen picture that converge while
// brightening, hold still, then drift apart while fading to black.
#include "segments/load_assets.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"

namespace {

void BeginCreditsFrame(double grey) {
  ClearColourAndDepth();
  BindTexture(Assets.CreditsTexture);
  const float c = static_cast<float>(grey);
  SetColour(c, c, c);
  BeginScreenOverlay();
}

void DrawShakenCredits(const CreditsLook& look) {
  BeginCreditsFrame(look.grey);
  DrawShakenRect(FullScreenRect, look.amplitude, CreditsShake, OverlayAdditive);
}

}  // namespace

void CreditsAssemble(int32_t t) { DrawShakenCredits(CreditsAssembleLook(t)); }

void CreditsHold(int32_t) {
  BeginCreditsFrame(CreditsCopyGrey);
  for (int copy = 0; copy < CreditsShake.copies; ++copy) DrawScreenRect(FullScreenRect, OverlayAdditive);
}

void CreditsScatter(int32_t t) { DrawShakenCredits(CreditsScatterLook(t)); }
