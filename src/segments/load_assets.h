// The loading phase: the loading picture, then every scene, texture and procedural data
// set of the timeline in one fixed order (the order decides the Random sequence and which
// texture the late wrap-mode step clamps), in LoadingStepCount steps so that the caller can
// present the loading picture again between them. Everything lives until the process ends.
#pragma once

#include "fx/grid_mesh.h"
#include "render/render.h"
#include "scene/scene_model.h"
#include "segments/data_set.h"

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

// Loads the loading picture, draws the loading strip over the frame and presents it.
void LoadingScreen();
// The same picture again on a cleared frame, between two loading steps.
void RedrawLoadingScreen();

// The steps after LoadingScreen, run once each in order 0 .. LoadingStepCount - 1.
extern const int LoadingStepCount;
void RunLoadingStep(int step);

// LoadingScreen and every step in one go (the tests' way; the player goes step by step).
void LoadAssets();
