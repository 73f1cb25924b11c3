/*
 * Checks the scene helpers in three ways: dump text is compared with expected text, objects are
 * looked up and hidden by name, and a camera is copied between scenes. Dumps travel through a
 * temporary stream into a string, so a mismatch shows as a text difference. The small.3dv test
 * needs its fixture files on disk, while the others build their scenes in memory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"
#include "scene/scene_utils.h"
#include "scene_fixtures.h"

namespace {

// The fixtures folder from the environment, else the one beside this source file.
std::string FixturePath(const std::string& name) {
  // Without the variable, the path comes from __FILE__: tests/scene/scene_utils_test.cpp gives
  // tests/fixtures/scenes/NAME. If the compiler was handed a relative path, the lookup depends on
  // the working directory.
  const char* root = std::getenv("VANTRELLINE_FIXTURES");
  const std::filesystem::path folder =
      root ? std::filesystem::path(root) : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
  return (folder / "scenes" / name).string();
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string DumpToText(const Scene& scene) {
  FILE* out = std::tmpfile();
  DumpScene(scene, out);
  // After the dump the stream position equals the number of bytes written, which sizes the buffer.
  // The rewind is also what allows the stream to switch from writing to reading.
  std::string text(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  return text;
}

TEST(SceneUtils, DumpOfAFileWrittenByHand) {
  // small.3dv is written from the byte layout by make_small.py, not by SaveScene.
  Scene scene;
  ASSERT_EQ(LoadScene(scene, FixturePath("small.3dv")), 0);
  EXPECT_EQ(DumpToText(scene), ReadText(FixturePath("small.dump.txt")));
}

TEST(SceneUtils, DumpOfAnEmptyScene) {
  EXPECT_EQ(DumpToText(Scene{}),
            " Header\n\n0\n0\n0\n0.0000\n0.0000\n0.0000\n0\n0\n Materials\n Objects\n Camerakeys\n"
            "  CamPosition\n  CamTarget\nScene dumped\n");
}

TEST(SceneUtils, ObjectsByName) {
  Scene scene = MakeFixtureScene();
  scene.Objects.push_back(scene.Objects[0]);  // a second "quad" at index 2

  // With duplicate names the last match wins, yet hiding and showing by name below reach both
  // copies, at 0 and 2.
  EXPECT_EQ(FindObject(scene, "quad"), 2);
  EXPECT_EQ(FindObject(scene, "strip"), 1);
  EXPECT_EQ(FindObject(scene, "Quad"), ObjectNotFound);
  EXPECT_EQ(FindObject(scene, ""), ObjectNotFound);

  HideObject(scene, "quad");
  EXPECT_EQ(scene.Objects[0].Visible, 0);
  EXPECT_EQ(scene.Objects[1].Visible, 1);
  EXPECT_EQ(scene.Objects[2].Visible, 0);
  HideObject(scene, "nothing");
  ShowObject(scene, "quad");
  EXPECT_EQ(scene.Objects[0].Visible, 1);
  EXPECT_EQ(scene.Objects[2].Visible, 1);

  // Names are compared on their first 255 characters, as stored.
  scene.Objects[1].Name = std::string(255, 'n');
  EXPECT_EQ(FindObject(scene, std::string(300, 'n')), 1);
}

TEST(SceneUtils, CopyCameraSharesTheTracks) {
  Scene source = MakeCameraScene({{0, 0, 0, 0}, {10, 6, 0, 0}}, {{0, 1, 2, 3}});
  source.FieldOfView = 1.25f;
  source.NearPlane = 0.5f;
  source.FarPlane = 70.0f;
  BuildCameraTangents(source);
  Scene target = MakeFixtureScene();

  CopyCamera(target, source);
  EXPECT_EQ(target.Name, "fixture");
  EXPECT_EQ(target.ObjectCount(), 2);
  EXPECT_EQ(target.FieldOfView, 1.25f);
  EXPECT_EQ(target.NearPlane, 0.5f);
  EXPECT_EQ(target.FarPlane, 70.0f);
  EXPECT_EQ(target.CamPositionCount(), 2);
  EXPECT_EQ(target.CamTargetCount(), 1);

  (*source.CamPositionKeys)[1].z = 40.0f;  // displacing the source's key moves the target
  Vec3 eye, lookAt;
  EvaluateCamera(target, 10.0f, eye, lookAt);
  EXPECT_EQ(eye.z, 40.0f);

  // Freeing drops the target's reference to the shared tracks; the source still holds its own.
  FreeScene(target);  // the source keeps its arrays
  EXPECT_EQ(source.CamPositionKeys->size(), 2u);
  EXPECT_EQ(target.ObjectCount(), 0);
}

}  // namespace
