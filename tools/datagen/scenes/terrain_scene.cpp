// The landscape's scene files: the landscape itself ("terep"), its shadow layer
// ("terep_SHADOWMAP") and the five camera flights ("terep1cam".."terep5cam").
#include <string>

#include "scene_paint.h"
#include "scene_parts.h"
#include "terrain_parts.h"

bool GenerateTerrainScenes(const std::filesystem::path& out, std::string& error) {
  const TerrainShape shape;
  // Planned before anything is built, because the plants have to keep clear of the low stretches
  // of these flights.
  const auto flights = PlanFlights(shape);

  Scene terrain;
  terrain.Name = "terep";
  // Any failed write ends the run at once; files finished earlier are not removed here.
  if (!WriteSkyFaces(out, error)) return false;
  AddSkyBox(terrain);
  if (!AddGround(terrain, shape, out, error)) return false;
  if (!AddWater(terrain, out, error)) return false;
  AddBirds(terrain);
  if (!WriteBalloonPicture(out, error)) return false;
  AddBalloons(terrain);
  if (!WriteGlintPicture(out, error) || !WritePlainPicture(out, PlainPicture, error)) return false;
  AddGlints(terrain, shape);
  if (!WritePlantPicture(out, error)) return false;
  AddPlants(terrain, shape, PlacePlants(shape, LowCorridors(shape, flights)));
  // The landscape and its shadow scene both take the second flight, so their cameras match. Change
  // both together.
  SetCamera(terrain, FieldOfView, NearPlane, FarPlane, flights[1]);
  if (!WriteSceneFile(terrain, out, TerrainSceneFile, error)) return false;

  Scene shadow;
  shadow.Name = "terep_SHADOWMAP";
  if (!AddShadowLayer(shadow, shape, out, error)) return false;
  SetCamera(shadow, FieldOfView, NearPlane, FarPlane, flights[1]);
  if (!WriteSceneFile(shadow, out, TerrainShadowSceneFile, error)) return false;

  for (int i = 0; i < TerrainCameraSceneCount; ++i) {
    Scene camera;
    camera.Name = "terep" + std::to_string(i + 1) + "cam";
    // These scenes hold a camera and no objects. Flights count from 0 but names from 1, so
    // flights[0] becomes terep1cam; the scene count must not exceed the five flights.
    SetCamera(camera, FieldOfView, NearPlane, FarPlane, flights[i]);
    if (!WriteSceneFile(camera, out, TerrainCameraSceneFile(i + 1), error)) return false;
  }
  return true;
}
