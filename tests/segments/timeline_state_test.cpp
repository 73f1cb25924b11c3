/*
 * Proves that saving after loading and restoring later undoes what playing segments changes. One
 * test covers the shared program state: the generator, the particles, the view, the scene cameras,
 * the scene colour and the wave grid. It takes a snapshot, saves, disturbs everything through
 * PlaySomeFrames, restores and compares. The other does the same for OpenGL state and needs a live
 * context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "segments/timeline_state.h"
#include "common/gl_test_context.h"
#include "fx/particle_list.h"
#include "fx/random.h"
#include "scene/scene_renderer.h"
#include "scene/scene_utils.h"
#include "segments/load_assets.h"
#include "segments/particle_pass.h"

namespace {

// A camera-only scene whose tracks are told apart by `tag`.
Scene CameraScene(float tag) {
  // A tag of 13 gives a field of view of 13, planes at 14 and 15, and one key per track holding
  // 13, so a wrong camera shows in the numbers.
  Scene scene;
  scene.FieldOfView = tag;
  scene.NearPlane = tag + 1;
  scene.FarPlane = tag + 2;
  scene.CamPositionKeys = std::make_shared<std::vector<VectorKey>>(1, VectorKey{0, tag, 0, 0});
  scene.CamTargetKeys = std::make_shared<std::vector<VectorKey>>(1, VectorKey{0, 0, tag, 0});
  return scene;
}

std::vector<float> ParticleLives() {
  std::vector<float> lives;
  // Starts after the sentinel, so CreateParticleList must have run first.
  for (const Particle* p = ParticleList.ParticleFirst->next; p; p = p->next) lives.push_back(p->life);
  return lives;
}

// A copy of selected values, so it stays fixed while the globals change. The track pointer is
// compared by address: restoring must bring back the same shared key array, not an equal copy.
struct Observed {
  RandomState random;
  std::vector<float> lives;
  Vec3 viewEye;
  float terrainFov, labFov, greetsNear, sceneColour, gridZ;
  const void* terrainKeys;

  // The values fill the members in declaration order, so a new field has to be added at the same
  // place in both lists. Reading grid position 5 requires a built grid.
  static Observed Now() {
    return {RandomGenerator,
            ParticleLives(),
            ViewEye,
            Assets.TerrainScene.FieldOfView,
            Assets.LabScene.FieldOfView,
            Assets.GreetsScene.NearPlane,
            SceneEngine.SceneColour[2],
            Assets.WaveGrid.Positions[5].z,
            Assets.TerrainScene.CamPositionKeys.get()};
  }
  void ExpectEqual(const Observed& o) const {
    EXPECT_EQ(random.seed, o.random.seed);
    EXPECT_EQ(random.draws, o.random.draws);
    EXPECT_EQ(lives, o.lives);
    EXPECT_EQ(viewEye.x, o.viewEye.x);
    EXPECT_EQ(terrainFov, o.terrainFov);
    EXPECT_EQ(labFov, o.labFov);
    EXPECT_EQ(greetsNear, o.greetsNear);
    EXPECT_EQ(sceneColour, o.sceneColour);
    EXPECT_EQ(gridZ, o.gridZ);
    EXPECT_EQ(terrainKeys, o.terrainKeys);
  }
};

// What the segments do to the shared state while they play.
void PlaySomeFrames() {
  for (int k = 0; k < 7; ++k) Random(100);
  // RemoveCurrentParticle acts on the cursor, so it is put on the first real particle, not on the
  // sentinel.
  ParticleList.ParticleCursor = ParticleList.ParticleFirst->next;
  RemoveCurrentParticle();
  for (int k = 0; k < 3; ++k) AddParticle(1, 2, 3, 0, 0, 1, 1, 1, 1, 0.5f, 2, ViewEye, ViewTarget);
  ViewEye = Vec3{9, 9, 9};
  // Moves the terrain's field of view from 1 to 13 and its tracks to another scene's arrays; the
  // laboratory goes from 2 to 21.
  CopyCamera(Assets.TerrainScene, Assets.TerrainCameraScenes[3]);
  CopyCamera(Assets.LabScene, Assets.LabCameraScenes[1]);
  Assets.GreetsScene.NearPlane = 0.000001f;
  SetSceneColour(0.5f, 0.5f, 0.5f);
  Assets.WaveGrid.Positions[5].z = 0.07f;
}

TEST(LoadedState, RestoreBringsBackWhatLoadingLeftEveryTime) {
  ResetRandom();
  // One draw moves the generator off its reset state, so a restore that merely reset it would
  // fail.
  Random(10);
  CreateParticleList();
  AddParticle(0, 0, 0, 0, 0.01f, 0, 1, 1, 1, 1, 0, ViewEye, ViewTarget);
  AddParticle(5, 5, 5, 0, 0, 0, 1, 1, 1, 0.75f, 1, ViewEye, ViewTarget);
  for (int k = 0; k < TerrainCameraSceneCount; ++k) Assets.TerrainCameraScenes[k] = CameraScene(10.0f + k);
  for (int k = 0; k < LabCameraSceneCount; ++k) Assets.LabCameraScenes[k] = CameraScene(20.0f + k);
  Assets.TerrainScene = CameraScene(1);
  Assets.LabScene = CameraScene(2);
  Assets.GreetsScene = CameraScene(3);
  BuildGrid(Assets.WaveGrid);
  const Observed loaded = Observed::Now();
  SaveLoadedState();

  // The second round shows that neither playing nor restoring altered the saved copy, so it can be
  // used again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PlaySomeFrames();
    RestoreLoadedState();
    loaded.ExpectEqual(Observed::Now());
    EXPECT_EQ(ParticleList.liveCount, 3u);  // the sentinel and both particles
  }
}

TEST(LoadedRenderState, RestoreUndoesWhatTheFramesLeft) {
  GlTestContext context(8, 8);
  ASSERT_TRUE(context.ok());
  InitRender();
  SaveLoadedRenderState();

  // Leaves blending on and the depth test off, the opposite of what is expected after the restore.
  BeginDraw(Primitive::Quads, DrawState{BlendMode::Additive, DepthTest::Off, false, true});
  EndDraw();
  SetColour(0.5f, 0.25f, 0.125f, 1.0f);
  SelectMatrix(MatrixStack::Texture);
  Translate(0.3f, 0, 0);
  // Projection stays selected on purpose, so the check for the modelview mode below has something
  // to detect.
  SelectMatrix(MatrixStack::Projection);
  Scale(2, 2, 2);
  RestoreLoadedRenderState();

  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint matrixMode = 0;
  GLboolean depthMask = GL_FALSE;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(matrixMode, GL_MODELVIEW);
  EXPECT_TRUE(depthMask);
  GLfloat colour[4], texture[16], projection[16];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_TEXTURE_MATRIX, texture);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_EQ(colour[0], 1.0f);
  // OpenGL stores matrices by column: element 12 is the x translation, moved to 0.3 above, and
  // element 0 of the projection is the x scale, set to 2.
  EXPECT_EQ(texture[12], 0.0f);
  EXPECT_EQ(projection[0], 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
