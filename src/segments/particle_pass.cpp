#include "segments/particle_pass.h"

#include "fx/particle_list.h"
#include "scene/scene_renderer.h"
#include "segments/screen_overlay.h"

Vec3 ViewEye = {0.0f, 0.0f, 0.0f};
Vec3 ViewTarget = {1.0f, 1.0f, 1.0f};

void ViewFromSceneCamera() {
  ViewEye = SceneEngine.CameraEye;
  ViewTarget = SceneEngine.CameraTarget;
}

namespace {
// The perspective camera: 45 degrees vertical field of view, 4:3, clip planes in scene units, z up.
constexpr double PerspectiveFovDeg = 45.0;
constexpr double PerspectiveAspect = 4.0 / 3.0;
constexpr double PerspectiveNear = 0.01;
constexpr double PerspectiveFar = 400.0;

float SpriteSize(SizeRule rule, const Particle& p) {
  switch (rule) {
    case SizeRule::SizeByLife: return p.size * p.life;
    case SizeRule::SizeByAge: return p.size * (1.0f - p.life);
    case SizeRule::SizeConstant: break;
  }
  return p.size;
}

bool SameVec3(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void LoadPerspectiveCamera(const Vec3& eye, const Vec3& target) {
  SelectMatrix(MatrixStack::Projection);
  LoadIdentity();
  Perspective(PerspectiveFovDeg, PerspectiveAspect, PerspectiveNear, PerspectiveFar);
  LookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0, 0.0, 1.0);
}

DrawState ParticleDrawState(const ParticlePassVariant& variant) {
  return DrawState{BlendMode::Additive, variant.depth, false, true};
}

void PrepareParticlePass(TextureHandle texture) { BindTexture(texture); }

void BillboardParticlePass(const ParticlePassVariant& variant) {
  ParticleListState& list = ParticleList;
  list.ParticleCursor = list.ParticleFirst;
  const Vec3 eye = ViewEye;
  const Vec3 target = ViewTarget;
  const DrawState state = ParticleDrawState(variant);

  // Every sprite of the pass faces the same way: the unit axes are found once and only
  // scaled per particle (scaling is the last step of BillboardAxes, so this is exact).
  Vec3 unitRight;
  Vec3 unitUp;
  BillboardAxes(eye, target, 1.0f, unitRight, unitUp);

  // Particles added in the same frame share their stored camera: the projection is only
  // rebuilt when it differs from the one already loaded, which leaves the same matrices.
  // Between matrix changes the sprites go out as one run of quads.
  bool cameraLoaded = false;
  Vec3 loadedEye;
  Vec3 loadedTarget;
  bool quadsOpen = false;

  // An empty list (only the sentinel) draws nothing.
  while (list.ParticleCursor->next) {
    Particle& p = *list.ParticleCursor->next;
    list.ParticleCursor = &p;

    const bool newCamera = variant.particleCamera && (!cameraLoaded || !SameVec3(loadedEye, p.eye) ||
                                                      !SameVec3(loadedTarget, p.target));
    if (newCamera || !quadsOpen) {
      if (quadsOpen) EndDraw();
      if (newCamera) {
        LoadPerspectiveCamera(p.eye, p.target);
        cameraLoaded = true;
        loadedEye = p.eye;
        loadedTarget = p.target;
      }
      SelectMatrix(MatrixStack::ModelView);
      LoadIdentity();
      BeginDraw(Primitive::Quads, state);
      quadsOpen = true;
    }

    const float s = SpriteSize(variant.size, p);
    const Vec3 right = {unitRight.x * s, unitRight.y * s, unitRight.z * s};
    const Vec3 up = {unitUp.x * s, unitUp.y * s, unitUp.z * s};
    if (variant.colour == ColorRule::ColorByLife)
      SetColour(p.colour[0] * p.life, p.colour[1] * p.life, p.colour[2] * p.life);
    else
      SetColour(p.colour[0], p.colour[1], p.colour[2]);
    EmitBillboardCorners(p.position, right, up);

    p.position.x += p.velocity.x;
    p.position.y += p.velocity.y;
    p.position.z += p.velocity.z;
    p.life -= ParticleAgeStep;
    if (p.life < 0.0f || (variant.floorRemoval && p.position.z < 0.0f)) RemoveCurrentParticle();
  }

  if (quadsOpen) EndDraw();
}
