/*
 * Holds the single engine-wide state and the helpers that empty a scene, bring its stored counts
 * in line with its arrays and read a camera track that may be null.
 */
#include "scene/scene_model.h"

SceneEngineState SceneEngine;

void ResetSceneEngine() { SceneEngine = SceneEngineState{}; }

void FreeScene(Scene& scene) { scene = Scene{}; }

void UpdateSceneCounts(Scene& scene) {
  scene.MaterialCount = static_cast<int32_t>(scene.Materials.size());
  scene.ObjectCount = static_cast<int32_t>(scene.Objects.size());
  for (SceneObject& object : scene.Objects) {
    object.VertexCount = static_cast<int32_t>(object.Vertices.size());
    if (object.HasCVertices) object.CVertexCount = static_cast<int32_t>(object.CVertices.size());
    if (object.HasTexCoords) object.TexCoordCount = static_cast<int32_t>(object.TexCoords.size());
    object.FaceCount = static_cast<int32_t>(object.Faces.size());
    object.PositionKeyCount = static_cast<int32_t>(object.PositionKeys.size());
    object.RotateKeyCount = static_cast<int32_t>(object.RotateKeys.size());
    object.ScaleKeyCount = static_cast<int32_t>(object.ScaleKeys.size());
  }
  // A null track counts as 0 keys, and a scene with 0 in either camera count makes RenderScene end
  // the program.
  scene.CamPositionCount = scene.CamPositionKeys ? static_cast<int32_t>(scene.CamPositionKeys->size()) : 0;
  scene.CamTargetCount = scene.CamTargetKeys ? static_cast<int32_t>(scene.CamTargetKeys->size()) : 0;
}

const std::vector<VectorKey>& TrackKeys(const std::shared_ptr<std::vector<VectorKey>>& track) {
  // Static because the function returns a reference: a local vector would be gone before the
  // caller read it.
  static const std::vector<VectorKey> noKeys;
  return track ? *track : noKeys;
}
