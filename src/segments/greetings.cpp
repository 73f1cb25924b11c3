// The greetings: a fixed camera on the greetings plane, whose texture slides sideways
// through an alpha test, a stream of lens sprites pouring out of a ring past the viewer,
// and a full-screen picture on top.
//
// Units: scene units, z up; the lens ring angle in whole degrees.
#include <cmath>
#include <cstdint>

#include "fx/particle_list.h"
#include "fx/random.h"
#include "scene/scene_renderer.h"
#include "segments/data_set.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"

namespace {

// With the set-up's projection scale 0.00001 this clips 0.1 scene units in front of the eye.
constexpr float GreetingsNearPlane = 0.000001f;
constexpr int32_t GreetingsObject = 0;
constexpr float GreetingsAlphaReference = 0.2f;
// The text plane: blended by its alpha, its faint texels cut away by the alpha test.
constexpr DrawState GreetingsTextState = {BlendMode::AlphaBlend, DepthTest::Less, true, true, GreetingsAlphaReference};
constexpr ScreenRect GlassRect = {-1.01f, -1.01f, 1.01f, 1.01f};  // a little beyond the window

constexpr int LensPerFrame = 4;
constexpr int32_t LensAngleRange = 360;   // degrees
constexpr double LensRingRadius = 8.0;
constexpr int32_t LensSpeedRange = 200;   // extra speed in hundredths of a unit per frame
constexpr float LensColour[3] = {0.8f, 0.8f, 1.0f};
constexpr float LensLife = 2.0f;
constexpr float LensSize = 5.0f;

void AddLensSprites() {
  for (int k = 0; k < LensPerFrame; ++k) {
    const double a = Random(LensAngleRange) * M_PI / 180.0;  // the angle is drawn first
    const double vx = -1.0 - Random(LensSpeedRange) / 100.0;
    AddParticle(0.0f, static_cast<float>(LensRingRadius * std::sin(a)), static_cast<float>(LensRingRadius * std::cos(a)),
                static_cast<float>(vx), 0.0f, 0.0f, LensColour[0], LensColour[1], LensColour[2], LensLife, LensSize,
                ViewEye, ViewTarget);
  }
}

void DrawGlassPicture() {
  ClearDepth();
  SetColour(1.0f, 1.0f, 1.0f);
  BeginScreenOverlay();
  BindTexture(Assets.GlassTexture);
  DrawScreenRect(GlassRect, OverlayAlphaBlend);
}

}  // namespace

void GreetingsScroller(int32_t t) {
  ClearColourAndDepth();
  SceneEngine.CameraEye = GreetingsEye;
  SceneEngine.CameraTarget = GreetingsTarget;
  Assets.GreetsScene.NearPlane = GreetingsNearPlane;
  SetupCameraLookAt(Assets.GreetsScene, SceneEngine.CameraEye, SceneEngine.CameraTarget);
  SelectMatrix(MatrixStack::Texture);
  LoadIdentity();
  Translate(static_cast<float>(GreetingsScroll(t)), 0.0f, 0.0f);
  DrawSceneObject(Assets.GreetsScene, GreetingsObject, 0.0f, GreetingsTextState);
  SelectMatrix(MatrixStack::Texture);
  LoadIdentity();
  ViewFromSceneCamera();
  AddLensSprites();
  PrepareParticlePass(Assets.LensTexture);
  BillboardParticlePass({SizeRule::SizeConstant, ColorRule::ColorConstant, false, false});
  DrawGlassPicture();
}
