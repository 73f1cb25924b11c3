// The loading phase: the loading picture, then every scene, texture and procedural data
// set of the timeline in one fixed order (the order decides the Random sequence and which
// texture the late wrap-mode step clamps). Everything lives until the process ends.
#pragma once

#include "fx/grid_mesh.h"
#include "platform/gl.h"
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
  GLuint LoadingTexture = 0;
  GLuint BorderTexture = 0;
  GLuint BubbleTexture = 0;
  GLuint SmokeTexture = 0;
  GLuint GroupLogoTexture = 0;
  GLuint TitleTexture = 0;
  GLuint CornerLogoTexture = 0;
  GLuint BrainFrames[BrainFrameCount] = {};
  GLuint LensTexture = 0;
  GLuint DoctorTexture = 0;
  GLuint GlassTexture = 0;
  GLuint CreditsTexture = 0;
  GLuint GridTexture = 0;
  GridMesh WaveGrid;
  GridMesh WaveGridRest;
};
extern TimelineAssets Assets;

// Draws the loading strip and presents it.
void LoadingScreen();
void LoadAssets();
