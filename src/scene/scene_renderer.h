// The scene renderer: immediate-mode OpenGL, one GL_POLYGON per triangle, no normals and
// no lights. The whole camera (perspective, a uniform scale, look-at with z up, aspect 4/3)
// goes into the projection matrix; the model-view matrix stays the identity.
// RenderScene draws in three passes (opaque, additive, alpha-tested) and leaves the GL
// state the segments rely on: depth test on, blending on with (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA), alpha test off, depth mask on, SceneColour (1, 1, 1).
#pragma once

#include <cstdint>

#include "scene/scene_model.h"

constexpr double SceneAspect = 4.0 / 3.0;
constexpr float SetupProjectionScale = 0.00001f;  // SetupSceneCamera, SetupCameraLookAt
constexpr float AlphaTestReference = 0.03f;

void RenderScene(const Scene& scene, float frame);
void DrawSceneObject(const Scene& scene, int32_t objectIndex, float frame);
void SetupSceneCamera(const Scene& scene, float frame);
void SetupCameraLookAt(const Scene& scene, const Vec3& eye, const Vec3& target);
void SetSceneColour(float r, float g, float b);
void ClearFrame();
