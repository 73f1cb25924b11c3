// The laboratory filling with smoke: the scene through its second camera, four columns
// of smoke sinking from the ceiling outlets and widening as they fall, the frame overlay;
// the fade segment draws the same and darkens it to black.
//
// Units: scene units, z up; the scene runs one frame per 26 ms from the smoke's start on,
// across both windows (SmokeSceneFrame).
#include <cstdint>

#include "fx/particle_list.h"
#include "fx/random.h"
#include "scene/scene_renderer.h"
#include "scene/scene_utils.h"
#include "segments/data_set.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"
#include "segments/timeline_pass.h"

namespace {

// Each outlet spreads over a 10 x 10 square of whole-number positions round its centre.
constexpr int32_t OutletSpread = 10;
constexpr int SmokeRounds = 2;

// Drift: Random(20) / 40 - 0.25 units per frame in x and y; the smoke sinks 6 per frame.
constexpr int32_t DriftRange = 20;
constexpr double DriftDivisor = 40.0;
constexpr double DriftCentre = 0.25;
constexpr float SinkSpeed = -6.0f;
constexpr float SmokeGrey = 0.1f;
constexpr float SmokeLife = 1.0f;
constexpr float SmokeSize = 140.0f;

float Drift(int32_t draw) { return static_cast<float>(draw / DriftDivisor - DriftCentre); }

void AddSmoke() {
  for (int round = 0; round < SmokeRounds; ++round) {
    for (const OutletCentre& outlet : SmokeOutlets) {
      const float cornerX = outlet.x - OutletSpread / 2, cornerY = outlet.y - OutletSpread / 2;
      // Draw order: y velocity, x velocity, y position, x position.
      const float vy = Drift(Random(DriftRange));
      const float vx = Drift(Random(DriftRange));
      const int32_t dy = Random(OutletSpread);
      const int32_t dx = Random(OutletSpread);
      AddParticle(cornerX + dx, cornerY + dy, OutletZ, vx, vy, SinkSpeed, SmokeGrey, SmokeGrey, SmokeGrey, SmokeLife,
                  SmokeSize, ViewEye, ViewTarget);
    }
  }
}

void DrawSmokyLab(int32_t t) {
  // The scene runs from the window's start.
  const float frame = SmokeSceneFrame(t);
  CopyCamera(Assets.LabScene, Assets.Cam2Scene);
  ClearFrame();
  SetSceneColour(1.0f, 1.0f, 1.0f);
  if (!RenderScene(Assets.LabScene, frame)) NoteUnrenderableScene();
  ViewFromSceneCamera();
  AddSmoke();
  PrepareParticlePass(Assets.SmokeTexture);
  BillboardParticlePass({SizeRule::SizeByAge, ColorRule::ColorByLife, true, false});
  SetColour(1.0f, 1.0f, 1.0f);
  DrawFrameOverlay(t);
}

}  // namespace

void LabSmoke(int32_t t) { DrawSmokyLab(t); }

void LabSmokeFade(int32_t t) {
  DrawSmokyLab(t);
  // A black quad over the overlay projection: the picture is scaled by 1 - alpha.
  SetColour(0.0f, 0.0f, 0.0f, static_cast<float>(SmokeFadeAlpha(t)));
  DrawScreenRect(FullScreenRect, OverlayShade);
}
