// Flat pictures over (or instead of) a 3D scene, in overlay coordinates: the window spans
// -1..1 left to right and bottom to top, whatever its pixel size. The caller binds the
// texture and sets the colour before DrawScreenRect, DrawShakenRect and DrawBillboard and
// names the state they draw with. DrawFrameOverlay sets everything itself but the colour.
#pragma once

#include <cstdint>

#include "fx/vec3.h"
#include "render/render.h"

struct ScreenRect {
  float left, bottom, right, top;
};

constexpr ScreenRect FullScreenRect = {-1.0f, -1.0f, 1.0f, 1.0f};
constexpr ScreenRect LogoRect = {-0.6f, -0.8f, 0.6f, 0.8f};
constexpr ScreenRect CornerBoxRect = {-0.93125f, -0.906f, -0.53125f, -0.374f};

// One offset component of a shaken copy is A * (Random(range) / divisor - centre).
struct ShakeParams {
  int32_t copies;
  int32_t range;
  double divisor;
  double centre;
};
constexpr ShakeParams LogoShake = {10, 300, 1000.0, 0.15};
constexpr ShakeParams CreditsShake = {10, 100, 200.0, 0.025};

// The overlays' states: textured pictures with no depth test.
constexpr DrawState OverlayAdditive = {BlendMode::Additive, DepthTest::Off, true, true};
constexpr DrawState OverlayAlphaBlend = {BlendMode::AlphaBlend, DepthTest::Off, true, true};
constexpr DrawState OverlayColourBlend = {BlendMode::ColourBlend, DepthTest::Off, true, true};
// An untextured quad blended by its colour's alpha (a fade to black).
constexpr DrawState OverlayShade = {BlendMode::AlphaBlend, DepthTest::Off, true, false};

void BeginScreenOverlay();  // ortho -1..1 projection, model-view identity
void DrawScreenRect(const ScreenRect& r, const DrawState& state);
void DrawShakenRect(const ScreenRect& r, double amplitude, const ShakeParams& p, const DrawState& state);
int32_t BrainFrameIndex(int32_t t);
void DrawFrameOverlay(int32_t t);  // brain box, noise over it, border
void BillboardAxes(const Vec3& eye, const Vec3& target, float size, Vec3& right, Vec3& up);
void DrawBillboard(const Vec3& p, const Vec3& right, const Vec3& up, const DrawState& state);
// The four corners of DrawBillboard, for a caller that already began a run of quads.
void EmitBillboardCorners(const Vec3& p, const Vec3& right, const Vec3& up);
