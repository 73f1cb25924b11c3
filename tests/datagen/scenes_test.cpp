// The generated scenes: repeatable, readable by the player's loader, and shaped the way the
// segments rely on (names, coordinates, budgets, cameras clear of the ground).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "datagen.h"
#include "scene/scene_file.h"
#include "scenes/scene_mesh.h"
#include "scenes/terrain_shape.h"
#include "segments/data_set.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
  return files;
}

class GeneratedScenes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("vantrelline_scenes_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    status_ = GenerateScenes(root_ / "a");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  static Scene Load(const std::string& name) {
    const std::string bytes = ReadBytes(root_ / "a" / "3ddata" / name);
    Scene scene;
    EXPECT_EQ(ParseSceneBytes(scene, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name), 0) << name;
    return scene;
  }
  static std::vector<CameraKey> Track(const Scene& scene) {
    std::vector<CameraKey> keys;
    for (int32_t i = 0; i < scene.CamPositionCount(); ++i) {
      const VectorKey& e = (*scene.CamPositionKeys)[i];
      const VectorKey& t = (*scene.CamTargetKeys)[i];
      keys.push_back({e.Frame, {e.x, e.y, e.z}, {t.x, t.y, t.z}});
    }
    return keys;
  }
  static int32_t Find(const Scene& scene, const std::string& name) {
    for (int32_t i = scene.ObjectCount() - 1; i >= 0; --i)
      if (scene.Objects[i].Name == name) return i;
    return -1;
  }

  static inline fs::path root_;
  static inline int status_ = -1;
};

TEST_F(GeneratedScenes, SecondRunWritesTheSameBytes) {
  ASSERT_EQ(status_, 0);
  ASSERT_EQ(GenerateScenes(root_ / "b"), 0);
  const auto first = ReadTree(root_ / "a"), second = ReadTree(root_ / "b");
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, bytes] : first) EXPECT_TRUE(second.at(name) == bytes) << name;
}

// Every scene loads; camera sources hold nothing but a camera over the frames the segments
// play; every material's picture exists (but the greetings strip, made with the 2D
// pictures) and is at most 512 x 512.
TEST_F(GeneratedScenes, EveryFileLoadsWithItsCameraAndPictures) {
  ASSERT_EQ(status_, 0);
  constexpr int Terrain = TerrainFlightFrames, Lab = LabFlightFrames, Smoke = SmokeFlightFrames;
  const std::vector<std::tuple<std::string, bool, int>> files = {
      {"terep.3dv", false, Terrain},    {"terep_SHADOWMAP.3dv", false, Terrain}, {"terep1cam.3dv", true, Terrain},
      {"terep2cam.3dv", true, Terrain}, {"terep3cam.3dv", true, Terrain},        {"terep4cam.3dv", true, Terrain},
      {"terep5cam.3dv", true, Terrain}, {"cam1.3dv", false, Lab},                {"laborcam1.3dv", true, Lab},
      {"laborcam2.3dv", true, Lab},     {"laborcam3.3dv", true, Lab},            {"laborcam4.3dv", true, Lab},
      {"cam2.3dv", true, Smoke},        {"greets.3dv", false, 990}};
  for (const auto& [name, cameraOnly, lastFrame] : files) {
    SCOPED_TRACE(name);
    const Scene scene = Load(name);
    ASSERT_GT(scene.CamPositionCount(), 1);
    ASSERT_EQ(scene.CamTargetCount(), scene.CamPositionCount());
    EXPECT_EQ(scene.CamPositionKeys->front().Frame, 0);
    EXPECT_EQ(scene.CamPositionKeys->back().Frame, lastFrame);
    if (cameraOnly) {
      EXPECT_EQ(scene.MaterialCount(), 0);
      EXPECT_EQ(scene.ObjectCount(), 0);
    }
    for (const Material& material : scene.Materials) {
      if (material.TextureFile == "greets.tga") continue;
      int width = 0, height = 0, channels = 0;
      const fs::path picture = root_ / "a" / "texture" / material.TextureFile;
      ASSERT_TRUE(stbi_info(picture.c_str(), &width, &height, &channels)) << picture;
      EXPECT_LE(std::max(width, height), 512) << picture;
    }
  }
}

TEST_F(GeneratedScenes, TerrainHasTheSkyBoxAndFitsTheBudget) {
  ASSERT_EQ(status_, 0);
  const Scene terrain = Load("terep.3dv"), shadow = Load("terep_SHADOWMAP.3dv");
  std::set<std::string> sky;
  for (const Material& material : terrain.Materials) {
    sky.insert(material.TextureFile);
    // Additive materials must stay out of the alpha-tested pass: no alpha channel.
    if (material.AdditiveLevel > 0) {
      EXPECT_EQ(fs::path(material.TextureFile).extension(), ".jpg");
    }
  }
  for (const char* face : {"eg_bk.jpg", "eg_fr.jpg", "eg_lt.jpg", "eg_rt.jpg", "eg_up.jpg"}) EXPECT_EQ(sky.count(face), 1u) << face;
  int animated = 0;
  for (const SceneObject& object : terrain.Objects) animated += object.PositionKeyCount() > 0;
  EXPECT_GT(animated, 0);
  ASSERT_GE(shadow.ObjectCount(), 1);
  EXPECT_LE(TriangleCount(terrain) + shadow.Objects[0].FaceCount(), 6000);
}

// The shadow layer is drawn with GL_LEQUAL over the ground: it must be the ground's own
// triangles, corner for corner.
TEST_F(GeneratedScenes, ShadowLayerLiesOnTheGroundTriangles) {
  ASSERT_EQ(status_, 0);
  const Scene terrain = Load("terep.3dv"), shadow = Load("terep_SHADOWMAP.3dv");
  auto corners = [](const SceneObject& object) {
    std::multiset<std::tuple<float, float, float, float, float, float, float, float, float>> set;
    for (const FaceIndices& face : object.Faces) {
      const Vec3 a = object.Vertices[face.Corners[0]], b = object.Vertices[face.Corners[1]],
                 c = object.Vertices[face.Corners[2]];
      set.insert({a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
    }
    return set;
  };
  auto ground = decltype(corners(shadow.Objects[0])){};
  for (const SceneObject& object : terrain.Objects)
    if (object.Name.rfind("ground", 0) == 0) ground.merge(corners(object));
  EXPECT_FALSE(ground.empty());
  EXPECT_TRUE(corners(shadow.Objects[0]) == ground);
}

// The player adds up to 1.8 units to each eye key and clips 13 units in front of the eye.
TEST_F(GeneratedScenes, TerrainFlightsStayAboveGroundAndWater) {
  ASSERT_EQ(status_, 0);
  const TerrainShape shape;
  for (int i = 1; i <= 5; ++i) {
    const auto keys = Track(Load("terep" + std::to_string(i) + "cam.3dv"));
    for (int frame = 0; frame <= TerrainFlightFrames; ++frame) {
      const Vec3 eye = EvaluateTrack(keys, static_cast<float>(frame), true);
      ASSERT_GT(eye.z - std::max(shape.SurfaceHeight(eye.x, eye.y), WaterLevel), 15.0f)
          << "camera " << i << " frame " << frame;
    }
  }
}

TEST_F(GeneratedScenes, LaboratoryHasTheVentilatorTubesAndOutlets) {
  ASSERT_EQ(status_, 0);
  const Scene lab = Load("cam1.3dv");
  EXPECT_LE(TriangleCount(lab), 5000);
  for (const char* name : {VentilatorBladeObjects[0], VentilatorBladeObjects[1], VentilatorBladeObjects[2],
                           VentilatorBladeObjects[3], VentilatorShadowObject}) {
    SCOPED_TRACE(name);
    const int32_t index = Find(lab, name);
    ASSERT_GE(index, 0);
    const SceneObject& object = lab.Objects[index];
    EXPECT_EQ(object.PositionKeyCount(), 0);
    // Turned about x = 0, y = VentilatorAxisY by the segment: centred on that line, in the room.
    float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
    for (const Vec3& v : object.Vertices) {
      lowX = std::min(lowX, v.x), highX = std::max(highX, v.x), lowY = std::min(lowY, v.y), highY = std::max(highY, v.y);
      EXPECT_TRUE(v.z >= 0 && v.z <= 450) << v.z;
    }
    EXPECT_LE(std::hypot(std::max(std::fabs(lowX), std::fabs(highX)), std::max(std::fabs(lowY - VentilatorAxisY), std::fabs(highY - VentilatorAxisY))), 300);
  }
  // Cameras inside the room, under the ceiling.
  for (const char* name : {"laborcam1.3dv", "laborcam2.3dv", "laborcam3.3dv", "laborcam4.3dv", "cam2.3dv"}) {
    const auto keys = Track(Load(name));
    for (int frame = 0; frame <= 990; frame += 5) {
      const Vec3 eye = EvaluateTrack(keys, static_cast<float>(frame), true);
      EXPECT_TRUE(eye.x > -500 && eye.x < 500 && eye.y > -1540 && eye.y < 460 && eye.z > 20 && eye.z < 420)
          << name << " frame " << frame;
    }
  }
}

// The scroller shifts s upwards over time: the text reads and moves the right way only if s
// grows towards the right of the picture and v upwards, on a plane the fixed camera faces.
TEST_F(GeneratedScenes, GreetingsPlaneFacesTheCameraWithTheStripLeftToRight) {
  ASSERT_EQ(status_, 0);
  const Scene greets = Load("greets.3dv");
  ASSERT_GE(greets.ObjectCount(), 1);
  const SceneObject& plane = greets.Objects[0];
  ASSERT_TRUE(plane.HasTexCoords);
  EXPECT_EQ(greets.Materials[plane.MaterialIndex].TextureFile, "greets.tga");
  const Vec3 eye = GreetingsEye, target = GreetingsTarget;
  const Vec3 forward = Normalised(target - eye);
  const Vec3 right = Normalised(Cross(forward, {0, 0, 1})), up = Cross(right, forward);
  float lowU = 1e9f, highU = -1e9f;
  for (int32_t f = 0; f < plane.FaceCount(); ++f)
    for (int corner = 0; corner < 3; ++corner) {
      const Vec3 p = plane.Vertices[plane.Faces[f].Corners[corner]] - eye;
      const TexCoord t = plane.TexCoords[plane.TFaces[f].Corners[corner]];
      const float depth = Dot(p, forward);
      ASSERT_GT(depth, 1.0f);
      // Screen position, -1..1 across the view's height (4/3 across its width).
      const float x = Dot(p, right) / depth / std::tan(greets.FieldOfView / 2), y = Dot(p, up) / depth / std::tan(greets.FieldOfView / 2);
      // Left half of the strip window on the left of the view, top half on top.
      EXPECT_GE((t.u - 0.15f) * x, -1e-4f) << "u " << t.u << " at x " << x;
      EXPECT_GE((t.v - 0.5f) * y, -1e-4f) << "v " << t.v << " at y " << y;
      EXPECT_LT(std::fabs(y), 1.0f);
      lowU = std::min(lowU, t.u), highU = std::max(highU, t.u);
    }
  EXPECT_NEAR(highU - lowU, 0.3f, 0.05f);
}

}  // namespace
