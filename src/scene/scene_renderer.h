// The scene renderer: the render layer's primitives, one polygon per triangle, no normals
// and no lights. The whole camera (perspective, a uniform scale, look-at with z up, aspect
// 4/3) goes into the projection matrix; the model-view matrix stays the identity.
// RenderScene draws in three passes (opaque, additive, alpha-tested) and leaves
// SceneColour (1, 1, 1).
#pragma once

#include <cstdint>

#include "render/render.h"
#include "scene/scene_model.h"

constexpr double SceneAspect = 4.0 / 3.0;
constexpr float SetupProjectionScale = 0.00001f;  // SetupSceneCamera, SetupCameraLookAt
constexpr float AlphaTestReference = 0.03f;

// False, with nothing drawn and no state changed, for a scene without both camera tracks:
// the caller reports it ("Rendering error") and the program ends.
[[nodiscard]] bool RenderScene(const Scene& scene, float frame);
// Draws with `state`, textured when the object's material is.
void DrawSceneObject(const Scene& scene, int32_t objectIndex, float frame, const DrawState& state);
[[nodiscard]] bool SetupSceneCamera(const Scene& scene, float frame);  // false as RenderScene
void SetupCameraLookAt(const Scene& scene, const Vec3& eye, const Vec3& target);
void SetSceneColour(float r, float g, float b);
void ClearFrame();
