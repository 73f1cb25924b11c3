#include "scene/scene_model.h"

SceneEngineState SceneEngine;

void ResetSceneEngine() { SceneEngine = SceneEngineState{}; }

void FreeScene(Scene& scene) { scene = Scene{}; }
