// The laboratory's scene files: the room seen through its second flight ("cam1"), the four
// camera flights ("laborcam1".."laborcam4") and the smoke camera ("cam2").
#include <string>

#include "lab_parts.h"
#include "scene_paint.h"
#include "scene_parts.h"

bool GenerateLabScenes(const std::filesystem::path& out, std::string& error) {
  if (!WriteLabPictures(out, error) || !WritePlainPicture(out, PlainPicture, error)) return false;

  const auto flights = PlanLabFlights();
  Scene lab;
  lab.Name = "cam1";
  AddLabGeometry(lab);
  SetCamera(lab, flights[1].fieldOfView, NearPlane, FarPlane, flights[1].keys);
  if (!WriteSceneFile(lab, out, LabSceneFile, error)) return false;

  for (int i = 0; i < LabCameraSceneCount; ++i) {
    Scene camera;
    camera.Name = "laborcam" + std::to_string(i + 1);
    SetCamera(camera, flights[i].fieldOfView, NearPlane, FarPlane, flights[i].keys);
    if (!WriteSceneFile(camera, out, LabCameraSceneFile(i + 1), error)) return false;
  }
  Scene smoke;
  smoke.Name = "cam2";
  SetCamera(smoke, SmokeFieldOfView, NearPlane, FarPlane, PlanSmokeFlight());
  return WriteSceneFile(smoke, out, SmokeCameraSceneFile, error);
}
