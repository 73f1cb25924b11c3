#include "segments/screen_overlay.h"

#include "fx/noise_textures.h"
#include "fx/random.h"
#include "segments/load_assets.h"

namespace {
// Overlay projection: x and y -1..1 across the window, depth range -10..10.
constexpr double OverlayNear = -10.0;
constexpr double OverlayFar = 10.0;

constexpr int32_t BrainStepMs = 100;    // one brain frame per 100 ms
constexpr int32_t BrainCycleSteps = 60; // forward through 0..29, back through 29..0

const Vec3 WorldUp = {0.0f, 1.0f, 0.0f};  // billboards stand on +y, whatever the camera's up
}  // namespace

void BeginScreenOverlay() {
  SelectMatrix(MatrixStack::ModelView);
  LoadIdentity();
  SelectMatrix(MatrixStack::Projection);
  LoadIdentity();
  Ortho(-1.0, 1.0, -1.0, 1.0, OverlayNear, OverlayFar);
}

void DrawScreenRect(const ScreenRect& r, const DrawState& state) {
  // Texture row t = 0 (the first image row) lies along the top edge.
  BeginDraw(Primitive::Quads, state);
  SetTexCoord(1.0f, 0.0f);
  EmitVertex(r.right, r.top);
  SetTexCoord(1.0f, 1.0f);
  EmitVertex(r.right, r.bottom);
  SetTexCoord(0.0f, 1.0f);
  EmitVertex(r.left, r.bottom);
  SetTexCoord(0.0f, 0.0f);
  EmitVertex(r.left, r.top);
  EndDraw();
}

void DrawShakenRect(const ScreenRect& r, double amplitude, const ShakeParams& p, const DrawState& state) {
  for (int32_t copy = 0; copy < p.copies; ++copy) {
    // The x offset is drawn first.
    const auto dx = static_cast<float>(amplitude * (Random(p.range) / p.divisor - p.centre));
    const auto dy = static_cast<float>(amplitude * (Random(p.range) / p.divisor - p.centre));
    DrawScreenRect(ScreenRect{r.left + dx, r.bottom + dy, r.right + dx, r.top + dy}, state);
  }
}

int32_t BrainFrameIndex(int32_t t) {
  // Nearest step, halves to the even neighbour; floor division keeps it right below 0 too.
  int64_t step = t / BrainStepMs;
  int64_t rest = t % BrainStepMs;
  if (rest < 0) {
    --step;
    rest += BrainStepMs;
  }
  if (rest * 2 > BrainStepMs || (rest * 2 == BrainStepMs && step % 2 != 0)) ++step;
  int64_t k = step % BrainCycleSteps;
  if (k < 0) k += BrainCycleSteps;
  if (k >= BrainFrameCount) k = BrainCycleSteps - 1 - k;
  return static_cast<int32_t>(k);
}

void DrawFrameOverlay(int32_t t) {
  ClearDepth();
  BeginScreenOverlay();

  // Brain box: dark texels darken and light ones let the scene through.
  BindTexture(Assets.BrainFrames[BrainFrameIndex(t)]);
  DrawScreenRect(CornerBoxRect, OverlayColourBlend);

  BindTexture(NoiseTextures[Random(NoiseTextureCount)]);
  DrawScreenRect(CornerBoxRect, OverlayAdditive);

  BindTexture(Assets.BorderTexture);
  DrawScreenRect(FullScreenRect, OverlayAlphaBlend);
}

void BillboardAxes(const Vec3& eye, const Vec3& target, float size, Vec3& right, Vec3& up) {
  Vec3 forward;
  Vec3Sub(forward, eye, target);
  Vec3Cross(right, forward, WorldUp);
  Vec3Cross(up, right, forward);
  Vec3Normalize(right);
  Vec3Normalize(up);
  Vec3Scale(right, size);
  Vec3Scale(up, size);
}

void EmitBillboardCorners(const Vec3& p, const Vec3& right, const Vec3& up) {
  // A diamond: corners at -R, -U, +R, +U around P, the picture turned by 45 degrees.
  SetTexCoord(0.0f, 0.0f);
  EmitVertex(p.x - right.x, p.y - right.y, p.z - right.z);
  SetTexCoord(1.0f, 0.0f);
  EmitVertex(p.x - up.x, p.y - up.y, p.z - up.z);
  SetTexCoord(1.0f, 1.0f);
  EmitVertex(p.x + right.x, p.y + right.y, p.z + right.z);
  SetTexCoord(0.0f, 1.0f);
  EmitVertex(p.x + up.x, p.y + up.y, p.z + up.z);
}

void DrawBillboard(const Vec3& p, const Vec3& right, const Vec3& up, const DrawState& state) {
  BeginDraw(Primitive::Quads, state);
  EmitBillboardCorners(p, right, up);
  EndDraw();
}
