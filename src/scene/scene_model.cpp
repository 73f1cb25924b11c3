/*
 * Defines the shared engine state; resetting it or freeing a scene assigns a default-constructed
 * value.
 */
#include "scene/scene_model.h"

SceneEngineState SceneEngine;

void ResetSceneEngine() { SceneEngine = SceneEngineState{}; }

void FreeScene(Scene& scene) { scene = Scene{}; }

const std::vector<VectorKey>& TrackKeys(const std::shared_ptr<std::vector<VectorKey>>& track) {
  // Static, so the reference returned for a null track outlives the call.
  static const std::vector<VectorKey> noKeys;
  return track ? *track : noKeys;
}
