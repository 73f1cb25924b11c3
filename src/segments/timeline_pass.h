// What every segment of a pass reads besides its time argument: the size of the frame it
// draws, and the pass's time as one value (the timeline milliseconds and the scene frame),
// set once per pass by BeginPass, which the main loop and the tests share.
//
// Units: pixels; timeline milliseconds; scene frames of SceneFrameMs each, frame 0 at
// SceneFrameBaseMs.
#pragma once

#include <cstdint>

constexpr int32_t SceneFrameBaseMs = 25000;  // SceneFrame 0
constexpr double SceneFrameMs = 38.0;        // timeline milliseconds per scene frame

extern int32_t ScreenWidth;   // the chosen display size, for segments that set viewports
extern int32_t ScreenHeight;

extern int32_t TimelineMs;  // the pass's timeline time
extern float SceneFrame;    // the pass's animation frame for the scene renderer

// The scene frame at timeline time t.
float SceneFrameAt(int32_t timelineMs);

// Sets TimelineMs and SceneFrame for a pass at timeline time t.
void BeginPass(int32_t timelineMs);
