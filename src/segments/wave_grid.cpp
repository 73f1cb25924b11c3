// The wave grid and the spark burst: a textured grid rippling with two crossed sine
// waves under an additive wire outline, a sphere of sparks seen from a circling camera in
// a viewport shifted up and right, and a full-screen picture over everything.
//
// Units: grid and sphere in their own unit-sized space; angles in degrees where named;
// viewport in pixels of the chosen display size.
#include "fx/grid_mesh.h"
#include "fx/particle_list.h"
#include "platform/display.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"
#include "segments/timeline_pass.h"

namespace {

constexpr Vec3 GridCentre = {0.0f, 0.0f, 0.0f};  // both cameras look here
constexpr Vec3 GridEye = {0.3f, 0.0f, 0.4f};
constexpr double OrbitRadius = 5.0;
constexpr double OrbitHeight = 2.5;

constexpr float SparkSpeedDivisor = 20.0f;  // a spark moves 1/20 of its sphere point per frame
constexpr float SparkColour[3] = {1.0f, 0.2352f, 0.0f};
constexpr float SparkLife = 0.25f;          // 25 frames
constexpr float SparkSize = 1.0f;

// The grid blends by its texture's alpha over what is behind it and draws in order, with
// no depth test; its outline and the sparks add light.
constexpr DrawState GridState = {BlendMode::AlphaBlend, DepthTest::Off, true, true};
constexpr DrawState GridLineState = {BlendMode::Additive, DepthTest::Off, true, true};

void RippleGrid(int32_t t) {
  GridMesh& grid = Assets.WaveGrid;
  const GridMesh& rest = Assets.WaveGridRest;
  for (int i = 0; i < GridSide; ++i) {
    for (int j = 0; j < GridSide; ++j) {
      const int k = GridSide * i + j;
      grid.Positions[k] = rest.Positions[k];
      grid.Positions[k].z = static_cast<float>(rest.Positions[k].z + RippleHeight(t, i, j));
    }
  }
}

// Layer 1. Unlit: the grid's colour is its texture times a fixed blue.
void DrawWaveGrid(int32_t t) {
  ClearColourAndDepth();
  RippleGrid(t);
  LoadPerspectiveCamera(GridEye, GridCentre);
  SetColour(0.3274f, 0.3607f, 1.0f);
  BindTexture(Assets.GridTexture);
  DrawGridTriangles(Assets.WaveGrid, GridState);
  SetColour(0.5f, 0.5f, 0.75f);
  DrawGridQuadLines(Assets.WaveGrid, GridLineState);
}

// Layer 2: 399 new sparks (every sphere point but the pole) and the particle pass, each
// spark seen from the orbit camera of the frame that added it.
void DrawSparkBurst(int32_t t) {
  ClearDepth();
  const double a = SparkOrbitAngle(t);
  const Vec3 eye = {static_cast<float>(OrbitRadius * std::sin(a)), static_cast<float>(OrbitRadius * std::cos(a)),
                    static_cast<float>(OrbitHeight * std::cos(a))};
  LoadPerspectiveCamera(eye, GridCentre);
  ViewEye = eye;
  ViewTarget = Vec3{};
  for (int k = 1; k < SpherePointCount; ++k) {
    const Vec3& p = SpherePoints.Points[k];
    AddParticle(p.x, p.y, p.z, p.x / SparkSpeedDivisor, p.y / SparkSpeedDivisor, p.z / SparkSpeedDivisor,
                SparkColour[0], SparkColour[1], SparkColour[2], SparkLife, SparkSize, ViewEye, ViewTarget);
  }
  const int32_t width = DisplayWidth(), height = DisplayHeight();
  SetViewport(width / 4, height / 4, 4 * (width / 5), 4 * (height / 5));
  ClearDepth();
  PrepareParticlePass(Assets.LensTexture);
  BillboardParticlePass({SizeRule::SizeByLife, ColorRule::ColorByLife, false, true, DepthTest::Off});
  SetViewport(0, 0, DisplayWidth(), DisplayHeight());
}

// Layer 3.
void DrawDoctorPicture() {
  SetColour(1.0f, 1.0f, 1.0f);
  ClearDepth();
  BeginScreenOverlay();
  BindTexture(Assets.DoctorTexture);
  DrawScreenRect(FullScreenRect, OverlayAlphaBlend);
}

}  // namespace

void WaveGridBurst(int32_t t) {
  DrawWaveGrid(t);
  DrawSparkBurst(t);
  DrawDoctorPicture();
}
