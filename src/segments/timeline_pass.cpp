/*
 * Turns the pass's timeline time into its scene frame and keeps both as globals.
 */
#include "segments/timeline_pass.h"

int32_t TimelineMs = 0;
float SceneFrame = 0.0f;

float SceneFrameAt(int32_t timelineMs) { return static_cast<float>((timelineMs - TerrainStartMs) / SceneFrameMs); }

void BeginPass(int32_t timelineMs) {
  TimelineMs = timelineMs;
  SceneFrame = SceneFrameAt(timelineMs);
}
