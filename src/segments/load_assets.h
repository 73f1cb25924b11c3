// The loading phase: the loading picture, then every scene, texture and procedural data
// set of the timeline in one fixed order (the order decides the Random sequence and which
// texture the late wrap-mode step clamps), in LoadingStepCount steps so that the caller can
// present the loading picture again between them. Everything lives until the process ends.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/grid_mesh.h"
#include "render/render.h"
#include "scene/scene_model.h"
#include "segments/data_set.h"
#include "texture/texture_loader.h"

struct TimelineAssets {
  Scene TerrainCameraScenes[TerrainCameraSceneCount];  // "terep1cam" .. "terep5cam" (numbers 1..5)
  Scene TerrainScene;
  Scene TerrainShadowScene;
  Scene LabScene;
  Scene LabCameraScenes[LabCameraSceneCount];          // "laborcam1" .. "laborcam4" (numbers 1..4)
  Scene Cam2Scene;
  Scene GreetsScene;
  TextureHandle LoadingTexture = 0;
  TextureHandle BorderTexture = 0;
  TextureHandle BubbleTexture = 0;
  TextureHandle SmokeTexture = 0;
  TextureHandle GroupLogoTexture = 0;
  TextureHandle TitleTexture = 0;
  TextureHandle CornerLogoTexture = 0;
  TextureHandle BrainFrames[BrainFrameCount] = {};
  TextureHandle LensTexture = 0;
  TextureHandle DoctorTexture = 0;
  TextureHandle GlassTexture = 0;
  TextureHandle CreditsTexture = 0;
  TextureHandle GridTexture = 0;
  GridMesh WaveGrid;
  GridMesh WaveGridRest;
};
extern TimelineAssets Assets;

// What went wrong while loading, in the order met, for the caller to report: the pictures
// that got the placeholder (loading went on), then the scene file that stopped it (its
// loader code, the program's exit code; 0 when every scene loaded).
struct LoadingFailures {
  std::vector<PictureFailure> pictures;
  int32_t sceneError = 0;
};

// Loads the loading picture (its failure is reported before the strip is drawn).
[[nodiscard]] LoadingFailures LoadLoadingPicture();
// Draws the loading strip over the frame and presents it.
void ShowLoadingScreen();
// The same picture again on a cleared frame, between two loading steps.
void RedrawLoadingScreen();

// The steps after the loading screen, run once each in order 0 .. LoadingStepCount - 1. A step
// stops at a scene file that cannot be read; the program cannot go on after it.
extern const int LoadingStepCount;
[[nodiscard]] LoadingFailures RunLoadingStep(int step);

// The loading screen and every step in one go, up to a scene that cannot be read (the tests'
// way; the player goes step by step).
LoadingFailures LoadAssets();
