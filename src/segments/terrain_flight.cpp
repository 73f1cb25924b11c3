// The terrain: a fade-in from the title card, the flight with its camera cuts, and four
// fast replays. Every frame draws the landscape, then its shadow layer over it, then the
// frame overlay. The only state changed is the camera the terrain scene holds.
#include "scene/scene_renderer.h"
#include "scene/scene_utils.h"
#include "segments/camera_cuts.h"
#include "segments/load_assets.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"
#include "segments/timeline_pass.h"

namespace {

constexpr int32_t ShadowLayerObject = 0;
// The shadow layer lies on the landscape: equal depths pass, so it blends over the surface.
constexpr DrawState ShadowLayerState = {BlendMode::AlphaBlend, DepthTest::LessEqual, true, true};

const Scene& TerrainCameraScene(int number) { return Assets.TerrainCameraScenes[number - 1]; }

// The landscape at `frame`, its opaque objects tinted by (r, g, b), and the shadow layer
// blended over it where it coincides with the surface.
void TerrainPass(float frame, float r, float g, float b) {
  ClearFrame();
  SetSceneColour(r, g, b);
  if (!RenderScene(Assets.TerrainScene, frame)) NoteUnrenderableScene();
  DrawSceneObject(Assets.TerrainShadowScene, ShadowLayerObject, 0.0f, ShadowLayerState);
}

}  // namespace

void TerrainFadeIn(int32_t t) {
  const float u = static_cast<float>(TerrainFadeUp(t));
  const float v = static_cast<float>(TerrainFadeDown(t));
  TerrainPass(SceneFrame, u, u, u);
  SetColour(u, u, u, u);
  DrawFrameOverlay(t);
  ClearDepth();
  BindTexture(Assets.TitleTexture);
  SetColour(v, v, v);
  DrawScreenRect(FullScreenRect, OverlayAdditive);  // still under the overlay projection
}

void TerrainFlight(int32_t t) {
  // Before the first cut the terrain keeps the camera it was given while loading.
  const int row = LastCutRow(t - TerrainCutBaseMs);
  if (row >= 0) CopyCamera(Assets.TerrainScene, TerrainCameraScene(TerrainCutCameras[row]));
  TerrainPass(SceneFrame, 1.0f, 1.0f, 1.0f);
  SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  DrawFrameOverlay(t);
}

void TerrainReplay(int32_t t) {
  const int replay = FindReplayWindow(t);
  if (replay < 0) return;
  const ReplayWindow& window = ReplayWindows[replay];
  CopyCamera(Assets.TerrainScene, TerrainCameraScene(window.camera));
  TerrainPass(ReplayFrame(t, window.start), 1.0f, 1.0f, 1.0f);
  SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  DrawFrameOverlay(t);
}
