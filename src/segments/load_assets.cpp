// The loading phase. The steps run in one fixed order: the noise textures draw from the
// program-wide Random sequence first, then the camera shakes, so every run shakes the
// cameras alike; and the wrap-mode step after the greetings scene acts on whatever
// texture the greetings materials left bound.
#include "segments/load_assets.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "fx/noise_textures.h"
#include "fx/particle_list.h"
#include "fx/random.h"
#include "platform/display.h"
#include "scene/scene_file.h"
#include "scene/scene_utils.h"
#include "segments/camera_cuts.h"
#include "segments/particle_pass.h"
#include "texture/texture_loader.h"

TimelineAssets Assets;

namespace {

// Names as the program spells them: "3ddata\\NAME" and "texture\\NAME".
std::string SceneFileName(const std::string& file) { return std::string(SceneFolder) + "\\" + file; }
std::string PictureFileName(const std::string& file) { return std::string(PictureFolder) + "\\" + file; }

// Camera shake: each eye key moves by Random(100) / 55 (0 to 1.8 units) in x, y and z.
constexpr int32_t ShakeRange = 100;
constexpr double ShakeDivisor = 55.0;

// The loading strip: 0.4 x 0.12 at the left edge, 0.1 above the bottom, in device
// coordinates, with the picture's top row along its top.
struct StripCorner {
  float s, t, x, y;
};
constexpr StripCorner LoadingStrip[4] = {
    {1, 0, -0.6f, -0.78f}, {1, 1, -0.6f, -0.9f}, {0, 1, -1, -0.9f}, {0, 0, -1, -0.78f}};
// The strip is drawn over the cleared start-up frame, untouched by depth or blending.
constexpr DrawState LoadingStripState = {BlendMode::Opaque, DepthTest::Less, true, true};

// False when the file cannot be read: its code is noted and the step ends there.
bool LoadSceneFile(Scene& scene, const std::string& name, LoadingFailures& failures) {
  failures.sceneError = LoadScene(scene, name);
  return failures.sceneError == 0;
}

void LoadMaterialTextures(Scene& scene, LoadingFailures& failures) {
  for (PictureFailure& failure : LoadSceneTextures(scene, PictureFolder)) failures.pictures.push_back(std::move(failure));
}

void LoadPicture(const std::string& name, TextureHandle& texture, LoadingFailures& failures) {
  if (std::optional<PictureFailure> failure = LoadTexture(name, texture)) failures.pictures.push_back(std::move(*failure));
}

void ClampSkyBox(const Scene& terrain) {
  for (const Material& material : terrain.Materials) {
    for (const char* name : SkyBoxPictures) {
      if (material.TextureFile == name) {  // exact, letter case included
        SetTextureWrap(material.TextureName, TextureWrap::Clamp);
        break;
      }
    }
  }
}

float ShakeOffset(float value) { return static_cast<float>(value + Random(ShakeRange) / ShakeDivisor); }

// Moves the eye keys only: the target keys and the tangents computed at load time stay.
void CameraShake(Scene& scene) {
  if (!scene.CamPositionKeys) return;
  for (VectorKey& key : *scene.CamPositionKeys) {
    key.x = ShakeOffset(key.x);
    key.y = ShakeOffset(key.y);
    key.z = ShakeOffset(key.z);
  }
}

// The particle list's sentinel and one invisible particle (size 0) that lives 101 passes.
void PrepareParticles() {
  CreateParticleList();
  ViewEye = Vec3{0, 0, 0};
  ViewTarget = Vec3{1, 1, 1};
  AddParticle(0, 0, 0, 0, 0.01f, 0, 1, 1, 1, 1, 0, ViewEye, ViewTarget);
}

// The strip with the loading picture, over whatever the frame holds, presented.
void DrawLoadingStrip() {
  BindTexture(Assets.LoadingTexture);
  BeginDraw(Primitive::Quads, LoadingStripState);
  for (const StripCorner& corner : LoadingStrip) {
    SetTexCoord(corner.s, corner.t);
    EmitVertex(corner.x, corner.y);
  }
  EndDraw();
  FlushDraws();
  PresentFrame();
}

// The loading steps after the loading picture, in their fixed order (the loading picture is
// presented again between them).
constexpr void (*LoadingSteps[])(LoadingFailures&) = {
    [](LoadingFailures& failures) {
      PrepareParticles();
      for (int k = 0; k < TerrainCameraSceneCount; ++k) {
        if (!LoadSceneFile(Assets.TerrainCameraScenes[k], SceneFileName(TerrainCameraSceneFile(k + 1)), failures)) return;
      }
    },
    [](LoadingFailures& failures) { LoadSceneFile(Assets.TerrainScene, SceneFileName(TerrainSceneFile), failures); },
    [](LoadingFailures& failures) {
      LoadSceneFile(Assets.TerrainShadowScene, SceneFileName(TerrainShadowSceneFile), failures);
    },
    [](LoadingFailures& failures) {
      LoadMaterialTextures(Assets.TerrainScene, failures);
      LoadMaterialTextures(Assets.TerrainShadowScene, failures);
    },
    [](LoadingFailures& failures) { LoadSceneFile(Assets.LabScene, SceneFileName(LabSceneFile), failures); },
    [](LoadingFailures& failures) { LoadMaterialTextures(Assets.LabScene, failures); },
    [](LoadingFailures& failures) {
      LoadPicture(PictureFileName(BorderPicture), Assets.BorderTexture, failures);
      LoadPicture(PictureFileName(BubblePicture), Assets.BubbleTexture, failures);
      LoadPicture(PictureFileName(SmokePicture), Assets.SmokeTexture, failures);
      LoadPicture(PictureFileName(GroupLogoPicture), Assets.GroupLogoTexture, failures);
      LoadPicture(PictureFileName(TitlePicture), Assets.TitleTexture, failures);
      LoadPicture(PictureFileName(CornerLogoPicture), Assets.CornerLogoTexture, failures);
    },
    [](LoadingFailures& failures) {
      for (int k = 0; k < BrainFrameCount; ++k) {
        LoadPicture(PictureFileName(BrainFramePicture(k + 1)), Assets.BrainFrames[k], failures);
      }
    },
    [](LoadingFailures&) {
      BuildNoiseTextures();
      ClampSkyBox(Assets.TerrainScene);
      // The terrain holds the camera in force before its first cut until that cut.
      CopyCamera(Assets.TerrainScene, Assets.TerrainCameraScenes[FirstCutCamera - 1]);
      for (Scene& cameraScene : Assets.TerrainCameraScenes) CameraShake(cameraScene);
    },
    [](LoadingFailures& failures) {
      for (int k = 0; k < LabCameraSceneCount; ++k) {
        if (!LoadSceneFile(Assets.LabCameraScenes[k], SceneFileName(LabCameraSceneFile(k + 1)), failures)) return;
      }
      HideObject(Assets.LabScene, VentilatorShadowObject);
      for (const char* name : VentilatorBladeObjects) HideObject(Assets.LabScene, name);
      LoadPicture(PictureFileName(LensPicture), Assets.LensTexture, failures);
    },
    [](LoadingFailures& failures) {
      if (!LoadSceneFile(Assets.Cam2Scene, SceneFileName(SmokeCameraSceneFile), failures)) return;
      if (!LoadSceneFile(Assets.GreetsScene, SceneFileName(GreetingsSceneFile), failures)) return;
      LoadMaterialTextures(Assets.GreetsScene, failures);
      // The scrolling text must not repeat: the greetings scene's last material texture (the
      // lens sprite's when the scene has no materials) is clamped.
      SetTextureWrap(Assets.GreetsScene.Materials.empty() ? Assets.LensTexture
                                                          : Assets.GreetsScene.Materials.back().TextureName,
                     TextureWrap::Clamp);
      CameraShake(Assets.Cam2Scene);
    },
    [](LoadingFailures&) {
      BuildGrid(Assets.WaveGrid);
      CopyGridMesh(Assets.WaveGrid, Assets.WaveGridRest);
      BuildSpherePoints();
    },
    [](LoadingFailures& failures) {
      LoadPicture(PictureFileName(DoctorPicture), Assets.DoctorTexture, failures);
      LoadPicture(PictureFileName(GlasswarePicture), Assets.GlassTexture, failures);
      LoadPicture(PictureFileName(CreditsPicture), Assets.CreditsTexture, failures);
      LoadPicture(PictureFileName(GridPicture), Assets.GridTexture, failures);
    },
};

}  // namespace

LoadingFailures LoadLoadingPicture() {
  LoadingFailures failures;
  LoadPicture(PictureFileName(LoadingPicture), Assets.LoadingTexture, failures);
  return failures;
}

void ShowLoadingScreen() { DrawLoadingStrip(); }

void RedrawLoadingScreen() {
  ClearColourAndDepth();
  DrawLoadingStrip();
}

const int LoadingStepCount = static_cast<int>(std::size(LoadingSteps));

LoadingFailures RunLoadingStep(int step) {
  LoadingFailures failures;
  if (step >= 0 && step < LoadingStepCount) LoadingSteps[step](failures);
  return failures;
}

LoadingFailures LoadAssets() {
  LoadingFailures all = LoadLoadingPicture();
  ShowLoadingScreen();
  for (int step = 0; step < LoadingStepCount && all.sceneError == 0; ++step) {
    LoadingFailures failures = RunLoadingStep(step);
    for (PictureFailure& failure : failures.pictures) all.pictures.push_back(std::move(failure));
    all.sceneError = failures.sceneError;
  }
  return all;
}
