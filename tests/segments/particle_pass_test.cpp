/*
 * Runs the billboard particle pass on a small offscreen window and checks how particles move, age,
 * leave the list and appear on screen. The particle list and the view eye and target are globals,
 * so the set-up of each test rebuilds them, clears the window and prepares the pass with a white
 * texture. Tests then add particles, run one or more passes, and look either at the list that is
 * left or at the red value of chosen pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "common/gl_test_context.h"
#include "fx/particle_list.h"
#include "segments/particle_pass.h"

namespace {

// The two flags are, in order, removal at the floor and projection through each particle's own
// stored camera.
constexpr ParticlePassVariant LabVariant = {SizeRule::SizeByLife, ColorRule::ColorByLife, false, false};
constexpr ParticlePassVariant SmokeVariant = {SizeRule::SizeByAge, ColorRule::ColorByLife, true, false};
constexpr ParticlePassVariant GreetsVariant = {SizeRule::SizeConstant, ColorRule::ColorConstant, false, false};
constexpr ParticlePassVariant SparkVariant = {SizeRule::SizeByLife, ColorRule::ColorByLife, false, true};

// A 4:3 window looking down -z at the xy plane, 20 units across; sprites face +z.
class ParticlePass : public ::testing::Test {
 protected:
  static constexpr int Width = 64;
  static constexpr int Height = 48;
  static void SetUpTestSuite() {
    context_ = std::make_unique<GlTestContext>(Width, Height);
    // Without a context no GL call may be made; the assertion in SetUp then reports the failure
    // for each test.
    if (!context_->ok()) return;
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    // The default minifying filter needs mipmaps, and a texture with a single level would count as
    // incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(context_->ok());
    CreateParticleList();
    ViewEye = Vec3{0, 0, 10};
    ViewTarget = Vec3{0, 0, 0};
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 20 units over 64 pixels and 15 over 48 both give 3.2 pixels per unit, so sprites are not
    // stretched.
    glOrtho(-10, 10, -7.5, 7.5, -100, 100);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    PrepareParticlePass(whiteTexture_);
  }
  // One grey value fills all three colour channels, which is why reading red alone is enough later
  // on.
  static void Add(Vec3 p, Vec3 v, float grey, float life, float size, Vec3 eye = {}, Vec3 target = {}) {
    AddParticle(p.x, p.y, p.z, v.x, v.y, v.z, grey, grey, grey, life, size, eye, target);
  }
  static uint8_t Red(int x, int y) { return context_->Pixel(x, y)[0]; }

  static inline std::unique_ptr<GlTestContext> context_;
  static inline GLuint whiteTexture_ = 0;
};

TEST_F(ParticlePass, LifetimesAndFloorRemoval) {
  struct Case {
    const char* name;
    ParticlePassVariant variant;
    float life;
    float z, vz;
    int removedOnPass;
  };
  // Each pass takes 0.01 off the life, and a particle goes once the result is below 0: 0.025 runs
  // 0.015, 0.005, -0.005 and goes on pass 3. For the floor, 440 - 73 * 6 = 2 stays and 440 - 74 *
  // 6 = -4 goes.
  const Case cases[] = {
      {"life reaching exactly 0 lives one more pass", LabVariant, 0.01f, 0, 0, 2},
      {"life below one step", LabVariant, 0.005f, 0, 0, 1},
      {"life 1", LabVariant, 1.0f, 0, 0, 101},
      {"floor removal at z = -4", SmokeVariant, 1.0f, 440, -6, 74},
      {"no floor removal", LabVariant, 1.0f, 440, -6, 101},
      {"floor removal needs z below 0", SmokeVariant, 0.025f, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateParticleList();
    Add({0, 0, c.z}, {0, 0, c.vz}, 1, c.life, 0);
    int pass = 0;
    // The cap of 1000 ends the loop if a particle is never removed; the longest case expects 101.
    while (ParticleList.ParticleFirst->next && pass < 1000) {
      BillboardParticlePass(c.variant);
      ++pass;
    }
    EXPECT_EQ(pass, c.removedOnPass);
    // Removing the tail must move the last pointer back to the sentinel, or the next particle
    // would be linked to a removed one.
    EXPECT_EQ(ParticleList.ParticleLast, ParticleList.ParticleFirst);
  }
}

TEST_F(ParticlePass, MovesAgesAndKeepsWalkingPastRemovals) {
  // The short lives put removals at the head, side by side in the middle, and at the tail, so the
  // walk has to get past each kind.
  const float lives[] = {0.005f, 0.5f, 0.005f, 0.005f, 0.7f, 0.005f};
  for (float life : lives) Add({1, 2, 3}, {0.5f, -1, 2}, 1, life, 0);
  BillboardParticlePass(LabVariant);

  std::vector<float> left;
  for (const Particle* p = ParticleList.ParticleFirst->next; p; p = p->next) {
    left.push_back(p->life);
    EXPECT_FLOAT_EQ(p->position.x, 1.5f);
    EXPECT_FLOAT_EQ(p->position.y, 1);
    EXPECT_FLOAT_EQ(p->position.z, 5);
  }
  // Written as the same float subtraction the pass makes, so exact comparison works. The count
  // below includes the sentinel: 1 + 2 = 3.
  EXPECT_EQ(left, (std::vector<float>{0.5f - 0.01f, 0.7f - 0.01f}));
  EXPECT_EQ(ParticleList.liveCount, 3u);
}

TEST_F(ParticlePass, ListWithOnlyTheSentinelDrawsNothing) {
  BillboardParticlePass(LabVariant);
  EXPECT_EQ(ParticleList.liveCount, 1u);
  EXPECT_EQ(Red(Width / 2, Height / 2), 0);
}

TEST_F(ParticlePass, SizeAndColourRules) {
  struct Case {
    const char* name;
    ParticlePassVariant variant;
    float grey, life;
    Vec3 eye;
    int centre;  // red of the centre pixel, +-2
  };
  // A life of 0.5 gives 0.5 * 255, about 128. A life already stepped to 0.49 would give 125,
  // outside the tolerance, so the colour has to come from the life before the step.
  const Case cases[] = {
      {"by life", LabVariant, 1, 1, {0, 0, 10}, 255},
      {"colour by life", LabVariant, 1, 0.5f, {0, 0, 10}, 128},
      {"colour by life clamps above 1", LabVariant, 1, 1.5f, {0, 0, 10}, 255},
      {"constant", GreetsVariant, 0.5f, 0.1f, {0, 0, 10}, 128},
      {"by age: a point in the first frame", SmokeVariant, 1, 1, {0, 0, 10}, 0},
      {"by age once aged", SmokeVariant, 1, 0.5f, {0, 0, 10}, 128},
      {"view along y collapses to a point", LabVariant, 1, 1, {0, 10, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateParticleList();
    glClear(GL_COLOR_BUFFER_BIT);
    PrepareParticlePass(whiteTexture_);
    ViewEye = c.eye;
    Add({0, 0, 0}, {0, 0, 0}, c.grey, c.life, 4);
    BillboardParticlePass(c.variant);
    EXPECT_NEAR(Red(Width / 2, Height / 2), c.centre, 2);
  }
}

TEST_F(ParticlePass, ParticleCameraProjectsEachThroughItsOwnStoredCamera) {
  // Seen from `front`, the origin is mid-window and x = +-3 lie left and right of it;
  // from `aside` (100 units along x) all three are far outside the view.
  const Vec3 front = {0, -10, 10}, aside = {100, -10, 10};
  const Vec3 frontTarget = {0, 0, 0}, asideTarget = {100, 0, 0};
  Add({0, 0, 0}, {}, 1, 1, 1.5f, front, frontTarget);
  // The particle with the other camera stands between two with the front one, so the pass must
  // switch cameras and switch back.
  Add({3, 0, 0}, {}, 1, 1, 1.5f, aside, asideTarget);
  Add({-3, 0, 0}, {}, 1, 1, 1.5f, front, frontTarget);
  BillboardParticlePass(SparkVariant);

  const int right = 44, left = 20, row = Height / 2;  // x = +-3 through the front camera
  EXPECT_EQ(Red(Width / 2, row), 255);
  EXPECT_EQ(Red(left, row), 255);
  // Black here shows that the second particle was not drawn through its neighbours' camera.
  EXPECT_EQ(Red(right, row), 0);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

}  // namespace
