#include <gtest/gtest.h>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"
#include "scene_fixtures.h"

namespace {

void ExpectVec(const Vec3& actual, float x, float y, float z, const char* what) {
  EXPECT_FLOAT_EQ(actual.x, x) << what;
  EXPECT_FLOAT_EQ(actual.y, y) << what;
  EXPECT_FLOAT_EQ(actual.z, z) << what;
}

Scene CameraWithTangents(std::vector<VectorKey> eye, std::vector<VectorKey> target) {
  Scene scene = MakeCameraScene(std::move(eye), std::move(target));
  scene.CamPositionTangents = std::make_shared<std::vector<Vec3>>();
  scene.CamTargetTangents = std::make_shared<std::vector<Vec3>>();
  BuildCameraTangents(scene);
  return scene;
}

TEST(SceneAnimation, CameraSplineWithTwoKeys) {
  // Eye: two keys 10 frames apart; target: a single key, so it never moves.
  const Scene scene = CameraWithTangents({{0, 0, 0, 0}, {10, 6, 12, -6}}, {{3, 7, 8, 9}});
  // Both tangents are (6 - 0) / 6 = 1 in x, so the inner control points are 1 and 5, and x(0.5) =
  // 0.375 * 1 + 0.375 * 5 + 0.125 * 6 = 3.
  const struct {
    float frame;
    float x, y, z;
    const char* what;
  } cases[] = {
      {-3.0f, 0, 0, 0, "before the first key"},
      {0.0f, 0, 0, 0, "on the first key"},
      {5.0f, 3, 6, -3, "halfway at t = 0.5"},
      // Slower than linear near a key: x(0.1) = 3 (0.9^2)(0.1)(1) + 3 (0.9)(0.01)(5) + 0.001 (6).
      {1.0f, 0.384f, 0.768f, -0.384f, "t = 0.1"},
      {10.0f, 6, 12, -6, "on the last key"},
      {1000.0f, 6, 12, -6, "beyond the last key"},
  };
  for (const auto& c : cases) {
    Vec3 eye, target;
    EvaluateCamera(scene, c.frame, eye, target);
    ExpectVec(eye, c.x, c.y, c.z, c.what);
    ExpectVec(target, 7, 8, 9, c.what);
  }
}

TEST(SceneAnimation, CameraSplinePassesThroughInnerKeysAndUsesLoadTimeTangents) {
  // The eye track spans frames 0..30 and the target track 0..20, so frame 10 is an inner key of
  // one and t = 0.5 of the other.
  Scene scene = CameraWithTangents({{0, 0, 0, 0}, {10, 5, 5, 5}, {30, -5, 0, 20}}, {{0, 1, 1, 1}, {20, 2, 2, 2}});
  Vec3 eye, target;
  EvaluateCamera(scene, 10.0f, eye, target);
  ExpectVec(eye, 5, 5, 5, "inner key");
  ExpectVec(target, 1.5f, 1.5f, 1.5f, "target track has its own range");

  // The tangents are not rebuilt when a key moves later: at t = 0.5 of the second segment
  // the curve uses T1 = (K2 - K0) / 6 from the keys as loaded.
  (*scene.CamPositionKeys)[0].x = 600.0f;
  // Rebuilt tangents would make T1 = (-5 - 600) / 6, about -100.8, far from the -5 / 6 expected
  // here.
  EvaluateCamera(scene, 20.0f, eye, target);
  const float t1 = (-5.0f - 0.0f) / 6.0f, t2 = (-5.0f - 5.0f) / 6.0f;
  EXPECT_FLOAT_EQ(eye.x, 0.125f * 5 + 0.375f * (5 + t1) + 0.375f * (-5 - t2) + 0.125f * -5);
}

TEST(SceneAnimation, ObjectPositionIsLinearAndClamped) {
  Scene scene = MakeFixtureScene();
  scene.Objects[0].PositionKeys = {{0, 0, 0, 0}, {10, 10, 20, 30}, {30, 10, 0, 0}};
  const struct {
    float frame;
    float x, y, z;
  } cases[] = {
      {-1.0f, 0, 0, 0}, {0.0f, 0, 0, 0}, {2.5f, 2.5f, 5, 7.5f}, {10.0f, 10, 20, 30}, {20.0f, 10, 10, 15},
      {30.0f, 10, 0, 0}, {99.0f, 10, 0, 0},
  };
  for (const auto& c : cases) {
    ExpectVec(InterpolateObjectPosition(scene, 0, c.frame), c.x, c.y, c.z, "object track");
  }
}

TEST(SceneAnimation, KeysOutOfOrderTakeTheLastSegmentThatHoldsTheFrame) {
  // Frame 15 lies in the segments 0..20 and 10..30; the later one gives 100 + 200 * 5 / 20.
  Scene scene = MakeFixtureScene();
  scene.Objects[0].PositionKeys = {{0, 0, 0, 0}, {20, 20, 0, 0}, {10, 100, 0, 0}, {30, 300, 0, 0}};
  ExpectVec(InterpolateObjectPosition(scene, 0, 15.0f), 150, 0, 0, "keys at 0, 20, 10, 30");
}

}  // namespace
