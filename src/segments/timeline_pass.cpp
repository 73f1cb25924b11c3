/*
 * Keeps one pass's time and failure flag, which BeginPass sets together before any segment draws.
 */
#include "segments/timeline_pass.h"

int32_t TimelineMs = 0;
float SceneFrame = 0.0f;

namespace {
bool UnrenderableScene = false;
}  // namespace

// Negative before 25000 ms; 25038 gives frame 1.
float SceneFrameAt(int32_t timelineMs) { return static_cast<float>((timelineMs - TerrainStartMs) / SceneFrameMs); }

void BeginPass(int32_t timelineMs) {
  TimelineMs = timelineMs;
  SceneFrame = SceneFrameAt(timelineMs);
  UnrenderableScene = false;
}

void NoteUnrenderableScene() { UnrenderableScene = true; }
bool PassMetUnrenderableScene() { return UnrenderableScene; }
