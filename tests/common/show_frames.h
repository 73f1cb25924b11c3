// Drawing frames of the show in a test, as the player does after its window opened: the
// loading phase on the data set in the working directory, then segments at chosen times.
#pragma once

#include <cstdint>

#include "fx/random.h"
#include "sync/clock.h"
#include "platform/display.h"
#include "render/render.h"
#include "scene/scene_model.h"
#include "segments/load_assets.h"
#include "segments/timeline_pass.h"

// Runs the loading phase for a frame of width x height, from the start-up state of the
// render layer, the random generator and the scene engine, and puts the clock's origin at
// 0. A GL context must be current. True when every scene and picture loaded.
inline bool LoadShowAssets(int width, int height) {
  UseChosenSize(width, height);
  InitRender();
  ResetRandom();
  ResetSceneEngine();
  const LoadingFailures failures = LoadAssets();
  UseFixedStepClock(0, 1);
  StartTimelineAt(0);  // the origin at reading 0: timeline time = the clock's reading
  return failures.pictures.empty() && failures.sceneError == 0;
}

// Draws the frame the main loop would draw at timeline time t on the fixed-step clock.
inline void DrawShowFrame(void (*segment)(int32_t), int32_t t, int fps = 60) {
  UseFixedStepClock(t, fps);
  BeginPass(t);
  segment(t);
}
