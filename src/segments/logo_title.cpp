// The opening: the group logo assembles from ten trembling copies, holds, then trembles
// apart while the title card fades in. Purely 2D, drawn additively on black.
#include "platform/gl.h"
#include "segments/load_assets.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"

namespace {

constexpr float LogoCopyGrey = 0.1f;  // each of the ten shaken copies

void BeginLogoFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LESS);
  glBindTexture(GL_TEXTURE_2D, Assets.GroupLogoTexture);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
}

void SetGrey(double level) {
  const float c = static_cast<float>(level);
  glColor3f(c, c, c);
}

}  // namespace

void LogoAssemble(int32_t t) {
  BeginLogoFrame();
  glColor3f(LogoCopyGrey, LogoCopyGrey, LogoCopyGrey);
  glBlendFunc(GL_ONE, GL_ONE);
  BeginScreenOverlay();
  DrawShakenRect(LogoRect, LogoAssembleAmplitude(t), LogoShake);
  EndScreenOverlay();
}

void LogoHold(int32_t) {
  BeginLogoFrame();
  glColor3f(1.0f, 1.0f, 1.0f);
  glBlendFunc(GL_ONE, GL_ONE);
  BeginScreenOverlay();
  DrawScreenRect(LogoRect);
  EndScreenOverlay();
}

void LogoToTitle(int32_t t) {
  const double u = LogoToTitleRamp(t);
  BeginLogoFrame();
  SetGrey(LogoToTitleGrey(u));  // below 0 once the logo has gone: clamped, still drawn
  glBlendFunc(GL_ONE, GL_ONE);
  BeginScreenOverlay();
  DrawShakenRect(LogoRect, LogoToTitleAmplitude(u), LogoShake);
  glBindTexture(GL_TEXTURE_2D, Assets.TitleTexture);
  SetGrey(u);  // above 1 once the title is full: clamped
  DrawScreenRect(FullScreenRect);
  EndScreenOverlay();
}
