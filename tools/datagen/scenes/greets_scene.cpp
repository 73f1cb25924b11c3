// The greetings scene: one plane in front of a fixed camera. The greetings segment slides
// the strip picture across it by shifting texture coordinate s, so the plane shows a
// window of the strip: s grows from the plane's left edge to its right edge (as the camera
// sees it), and the text moves right to left as the shift grows.
//
// Units: scene units, z up. The header's clip distances are in units of 100000 scene units
// (the greetings segment draws with the smaller projection scale).
#include <cmath>

#include "scene_mesh.h"
#include "scene_parts.h"
#include "segments/data_set.h"

namespace {

constexpr float FieldOfView = 0.9f;         // radians, vertical
constexpr float NearPlane = 0.000001f;      // the segment sets its own; 0.1 scene units
constexpr float FarPlane = 0.01f;           // 1000 scene units
constexpr int LastFrame = 990;
constexpr float StripWindow = 0.3f;         // share of the strip the plane shows at once
constexpr float StripAspect = 2048.0f / 128.0f;
constexpr float PlaneWidth = 46.0f;
constexpr float PlaneTurn = 0.25f;          // radians: the right end recedes a little

}  // namespace

bool GenerateGreetsScene(const std::filesystem::path& out, std::string& error) {
  Scene scene;
  scene.Name = "greets";
  const int material = AddMaterial(scene, {"greetings", GreetingsPicture});

  const Vec3 forward = Normalised(GreetingsTarget - GreetingsEye);
  const Vec3 right = Normalised(Cross(forward, {0, 0, 1}));
  const Vec3 up = Cross(right, forward);
  const Vec3 along = right * std::cos(PlaneTurn) + forward * std::sin(PlaneTurn);
  const float height = PlaneWidth / (StripAspect * StripWindow);
  const Vec3 centre = GreetingsTarget;
  const Vec3 halfAlong = along * (PlaneWidth / 2), halfUp = up * (height / 2);

  // Warm light along the top of the letters, cool along the bottom.
  MeshBuilder plane("greets_plane", material, [&](Vec3 p, Vec3) {
    const float k = Dot(p - centre, up) / height + 0.5f;
    return Colour{0.78f + 0.22f * k, 0.86f + 0.1f * k, 1.0f - 0.12f * k};
  });
  plane.AddQuadGrid(centre - halfAlong - halfUp, centre + halfAlong - halfUp, centre + halfAlong + halfUp,
                    centre - halfAlong + halfUp, 1, 2, 0, 0, StripWindow, 1);
  AddObject(scene, plane);

  SetCamera(scene, FieldOfView, NearPlane, FarPlane, {{0, GreetingsEye, GreetingsTarget}, {LastFrame, GreetingsEye, GreetingsTarget}});
  return WriteSceneFile(scene, out, GreetingsSceneFile, error);
}
