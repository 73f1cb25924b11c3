// The credits: ten faint additive copies of one full-screen picture that converge while
// brightening, hold still, then drift apart while fading to black.
#include "platform/gl.h"
#include "segments/load_assets.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"

namespace {

void BeginCreditsFrame(double grey) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LESS);
  glBindTexture(GL_TEXTURE_2D, Assets.CreditsTexture);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  const float c = static_cast<float>(grey);
  glColor3f(c, c, c);
  glBlendFunc(GL_ONE, GL_ONE);
  BeginScreenOverlay();
}

void DrawShakenCredits(const CreditsLook& look) {
  BeginCreditsFrame(look.grey);
  DrawShakenRect(FullScreenRect, look.amplitude, CreditsShake);
  EndScreenOverlay();
}

}  // namespace

void CreditsAssemble(int32_t t) { DrawShakenCredits(CreditsAssembleLook(t)); }

void CreditsHold(int32_t) {
  BeginCreditsFrame(CreditsCopyGrey);
  for (int copy = 0; copy < CreditsShake.copies; ++copy) DrawScreenRect(FullScreenRect);
  EndScreenOverlay();
}

void CreditsScatter(int32_t t) { DrawShakenCredits(CreditsScatterLook(t)); }
