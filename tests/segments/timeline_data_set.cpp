/*
 * Builds scenes in memory, saves them through SaveScene, then writes the pictures their materials
 * name, along with those the segments use directly. Small helpers supply cameras, materials and
 * textured squares, and WriteTimelineDataSet combines them into files. A scene's materials must be
 * added in the order its objects index them. One success flag runs through the whole job, so a
 * failed file is remembered while the remaining ones are still attempted.
 */
#include "timeline_data_set.h"

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "scene/scene_file.h"
#include "segments/data_set.h"

namespace {

// Clip distances: the renderer scales the world by 0.0001 before clipping.
constexpr float FieldOfView = 0.9f;
// At that scale the planes lie 10 and 10000 scene units from the eye.
constexpr float NearPlane = 0.001f;
constexpr float FarPlane = 1.0f;

// The keys sit at times 0, 500 and 1000. The eye drifts 0, 20 and 40 along x and the target the
// same along y, so the first key holds exactly the positions passed in. Tests rely on that when
// they compute the shaken values.
Scene CameraScene(Vec3 eye, Vec3 target) {
  Scene scene;
  scene.FieldOfView = FieldOfView;
  scene.NearPlane = NearPlane;
  scene.FarPlane = FarPlane;
  scene.CamPositionKeys = std::make_shared<std::vector<VectorKey>>();
  scene.CamTargetKeys = std::make_shared<std::vector<VectorKey>>();
  for (int k = 0; k < FixtureCameraKeys; ++k) {
    const float drift = 20.0f * k;
    scene.CamPositionKeys->push_back({500 * k, eye.x + drift, eye.y, eye.z});
    scene.CamTargetKeys->push_back({500 * k, target.x, target.y + drift, target.z});
  }
  return scene;
}

// The material's index is its place in the order of calls, and AddSquare refers to it by that
// number.
void AddMaterial(Scene& scene, const std::string& textureFile) {
  Material material;
  material.Name = textureFile;
  material.TextureFile = textureFile;
  material.Textured = 1;
  scene.Materials.push_back(material);
}

// A textured square of side `size` centred on `centre`, in the x-y plane (or the y-z
// plane when `upright`), with the scene's material `material`.
void AddSquare(Scene& scene, const std::string& name, Vec3 centre, float size, int32_t material, bool upright = false) {
  SceneObject object;
  object.Name = name;
  const float h = size / 2;
  // Corners run round the square: size 100 gives (-50,-50), (50,-50), (50,50), (-50,50). The sign
  // of each offset picks texture coordinate 0 or 1, so the picture covers the square once.
  const float du[4] = {-h, h, h, -h};
  const float dv[4] = {-h, -h, h, h};
  for (int k = 0; k < 4; ++k) {
    object.Vertices.push_back(upright ? Vec3{centre.x, centre.y + du[k], centre.z + dv[k]}
                                      : Vec3{centre.x + du[k], centre.y + dv[k], centre.z});
    object.TexCoords.push_back({du[k] > 0 ? 1.0f : 0.0f, dv[k] > 0 ? 1.0f : 0.0f});
  }
  object.Faces = {{{0, 1, 2}}, {{0, 2, 3}}};
  // Texture coordinates are pushed one per vertex, so the same indices serve both face lists.
  object.TFaces = object.Faces;
  object.HasTexCoords = 1;
  object.MaterialIndex = material;
  scene.Objects.push_back(object);
}

// The extension picks the format: .tga keeps the alpha byte, anything else is written as JPEG,
// which drops it. JPEG is lossy even at quality 100, so colours read back from such pictures need
// a tolerance.
bool WritePicture(const std::filesystem::path& path, PictureColour colour) {
  constexpr int Side = 8;
  std::vector<uint8_t> pixels;
  for (int k = 0; k < Side * Side; ++k) pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
  const std::string name = path.string();
  const bool ok = path.extension() == ".tga" ? stbi_write_tga(name.c_str(), Side, Side, 4, pixels.data()) != 0
                                             : stbi_write_jpg(name.c_str(), Side, Side, 4, pixels.data(), 100) != 0;
  if (!ok) std::fprintf(stderr, "%s: cannot write the picture\n", name.c_str());
  return ok;
}

}  // namespace

bool WriteTimelineDataSet(const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path scenes = fs::path(root) / "3ddata";
  const fs::path pictures = fs::path(root) / "texture";
  // The folders must exist before the first save, since opening a file for writing does not create
  // its parent folder.
  fs::create_directories(scenes);
  fs::create_directories(pictures);
  bool ok = true;
  // SaveScene stands before the && so that it still runs after an earlier failure; the other order
  // would skip the remaining files.
  auto save = [&](const Scene& scene, const char* file) { ok = SaveScene(scene, (scenes / file).string()) == 0 && ok; };

  for (int k = 1; k <= 5; ++k) {
    save(CameraScene({-600.0f * k, -900, 400}, {0, 0, 0}), ("terep" + std::to_string(k) + "cam.3dv").c_str());
  }
  Scene terrain;
  AddMaterial(terrain, "ground.jpg");
  AddMaterial(terrain, "eg_bk.jpg");
  AddMaterial(terrain, "EG_FR.jpg");  // not a sky-box name: letter case differs
  AddSquare(terrain, "ground", {0, 0, 0}, 3000, 0);
  save(terrain, "terep.3dv");
  Scene shadow;
  AddMaterial(shadow, "shadow.tga");
  AddSquare(shadow, "shadow", {0, 0, 0}, 3000, 0);
  save(shadow, "terep_SHADOWMAP.3dv");

  Scene lab;
  AddMaterial(lab, "floor.jpg");
  AddSquare(lab, "floor", {0, -1000, 0}, 2000, 0);
  AddSquare(lab, VentilatorShadowObject, {0, -900, 300}, 100, 0);
  // The blades and the shadow share one place, as tests look at their names and visibility, not
  // their layout.
  for (const char* name : VentilatorBladeObjects) AddSquare(lab, name, {0, -900, 300}, 100, 0);
  save(lab, "cam1.3dv");
  for (int k = 1; k <= 4; ++k) {
    save(CameraScene({900, -1000.0f - 100 * k, 250}, {0, -1000, 150}), ("laborcam" + std::to_string(k) + ".3dv").c_str());
  }
  save(CameraScene({0, -700, 300}, {0, 0, 150}), "cam2.3dv");
  Scene greets = CameraScene(GreetingsEye, GreetingsTarget);
  greets.FarPlane = 0.01f;  // 1000 scene units at the set-up's scale of 0.00001
  AddMaterial(greets, "greets.tga");
  // Upright, so the square faces along x: it spans y -25 to 15 and z -23 to 17 at x = -140.
  AddSquare(greets, "greetings", {-140, -5, -3}, 40, 0, true);
  save(greets, "greets.3dv");

  for (const char* name : {"load.jpg", "border.jpg", "corner_logo.jpg", "doktorbacsi.jpg", "uvegek.jpg", "ground.jpg",
                           "eg_bk.jpg", "EG_FR.jpg", "floor.jpg", "buborek.tga", "fust.tga", "lens.tga",
                           "texture.tga", "shadow.tga", "greets.tga"}) {
    ok = WritePicture(pictures / name, DefaultColour) && ok;
  }
  ok = WritePicture(pictures / "tollervanquis.jpg", LogoColour) && ok;
  ok = WritePicture(pictures / "vantrelline.jpg", TitleColour) && ok;
  ok = WritePicture(pictures / "credits.jpg", CreditsColour) && ok;
  for (int k = 1; k <= BrainFrameCount; ++k) ok = WritePicture(pictures / BrainFramePicture(k), DefaultColour) && ok;
  return ok;
}
