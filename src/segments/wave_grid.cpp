// The wave grid and the spark burst: a textured grid rippling with two crossed sine
// waves under an additive wire outline, a sphere of sparks seen from a circling camera in
// a viewport shifted up and right, and a full-screen picture over everything.
//
// Units: grid and sphere in their own unit-sized space; angles in degrees where named;
// viewport in pixels of the chosen display size.
#include "fx/grid_mesh.h"
#include "fx/particle_list.h"
#include "platform/display.h"
#include "platform/gl.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"
#include "segments/screen_overlay.h"
#include "segments/segment_ramps.h"
#include "segments/segments.h"
#include "segments/timeline_pass.h"

namespace {

constexpr Vec3 GridCentre = {0.0f, 0.0f, 0.0f};  // both cameras look here
constexpr Vec3 GridEye = {0.3f, 0.0f, 0.4f};
constexpr float LightShiftX = 2.0f;  // the light sits 2 units beyond the eye, at infinity
constexpr double OrbitRadius = 5.0;
constexpr double OrbitHeight = 2.5;

constexpr float SparkSpeedDivisor = 20.0f;  // a spark moves 1/20 of its sphere point per frame
constexpr float SparkColour[3] = {1.0f, 0.2352f, 0.0f};
constexpr float SparkLife = 0.25f;          // 25 frames
constexpr float SparkSize = 1.0f;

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

// Layer 1. The light is only state for later segments: lighting is off again before
// anything is drawn.
void DrawWaveGrid(int32_t t) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  RippleGrid(t);
  const GLfloat lightPosition[4] = {GridEye.x + LightShiftX, GridEye.y, GridEye.z, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  LoadPerspectiveCamera(GridEye, GridCentre);
  glEnable(GL_COLOR_MATERIAL);
  glColor3f(0.3274f, 0.3607f, 1.0f);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Assets.GridTexture);
  DrawGridTriangles(Assets.WaveGrid);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(0.5f, 0.5f, 0.75f);
  DrawGridQuadLines(Assets.WaveGrid);
}

// Layer 2: 399 new sparks (every sphere point but the pole) and the particle pass, each
// spark seen from the orbit camera of the frame that added it.
void DrawSparkBurst(int32_t t) {
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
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
  glViewport(width / 4, height / 4, 4 * (width / 5), 4 * (height / 5));
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Assets.LensTexture);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);  // the additive blend of the wire outline still holds
  BillboardParticlePass({SizeRule::SizeByLife, ColorRule::ColorByLife, false, true});
  glViewport(0, 0, DisplayWidth(), DisplayHeight());
}

// Layer 3. Leaves the depth test off, which the next frame's grid inherits.
void DrawDoctorPicture() {
  glColor3f(1.0f, 1.0f, 1.0f);
  glDepthFunc(GL_LESS);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
  BeginScreenOverlay();
  glBindTexture(GL_TEXTURE_2D, Assets.DoctorTexture);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawScreenRect(FullScreenRect);
}

}  // namespace

void WaveGridBurst(int32_t t) {
  DrawWaveGrid(t);
  DrawSparkBurst(t);
  DrawDoctorPicture();
}
