// The loading phase: the loading picture, then every scene, texture and procedural data
// set of the timeline in one fixed order (the order decides the Random sequence and which
// texture the late wrap-mode step clamps). Everything lives until the process ends.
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

// Draws the loading strip and presents it.
void LoadingScreen();
void LoadAssets();
