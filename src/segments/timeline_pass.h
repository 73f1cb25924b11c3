// What every segment of a pass reads besides its time argument and the size of the frame
// (platform/display.h): the pass's time as one value (the timeline milliseconds and the scene frame),
// set once per pass by BeginPass, which the main loop and the tests share.
//
// Units: timeline milliseconds; scene frames of SceneFrameMs each, frame 0 at
// TerrainStartMs (segments/timeline.h).
#pragma once

#include <cstdint>

#include "segments/timeline.h"

extern int32_t TimelineMs;  // the pass's timeline time
extern float SceneFrame;    // the pass's animation frame for the scene renderer

// The scene frame at timeline time t.
float SceneFrameAt(int32_t timelineMs);

// Sets TimelineMs and SceneFrame for a pass at timeline time t.
void BeginPass(int32_t timelineMs);

// A segment whose scene cannot be drawn (RenderScene false: no camera track) notes it and
// goes on; the main loop then reports it and ends the program before the frame is shown.
void NoteUnrenderableScene();
bool PassMetUnrenderableScene();  // since BeginPass
