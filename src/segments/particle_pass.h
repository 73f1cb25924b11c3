// The billboard particle pass: draws every live particle of the ParticleList as a diamond
// sprite facing the view, then moves it by its velocity, ages it by ParticleAgeStep and
// removes it once its life is below 0. Motion and ageing are per drawn frame.
#pragma once

#include "fx/vec3.h"
#include "render/render.h"

constexpr float ParticleAgeStep = 0.01f;

enum class SizeRule { SizeByLife, SizeConstant, SizeByAge };
enum class ColorRule { ColorByLife, ColorConstant };

struct ParticlePassVariant {
  SizeRule size;
  ColorRule colour;
  bool floorRemoval;    // remove particles that moved below z = 0
  bool particleCamera;  // project each particle through its own stored eye and target
  DepthTest depth = DepthTest::Less;  // the sprites are tested against the scene, never written
};

// The sprites' state: additive, textured, depth tested as the variant says, no depth writes.
DrawState ParticleDrawState(const ParticlePassVariant& variant);

// The camera pair every added particle stores; the pass faces its sprites along it.
extern Vec3 ViewEye;
extern Vec3 ViewTarget;

// Sets the camera pair to the scene engine's camera, as the scene pass left it.
void ViewFromSceneCamera();

// Loads the projection of the particle camera and the wave grid's cameras looking from eye
// at target: 45 degrees vertical field of view, 4:3, clip planes 0.01 and 400, z up.
void LoadPerspectiveCamera(const Vec3& eye, const Vec3& target);

// Binds the sprites' texture, right before the pass.
void PrepareParticlePass(TextureHandle texture);
void BillboardParticlePass(const ParticlePassVariant& variant);
