// Keyframe animation: the camera follows its eye and target tracks along a uniform
// Catmull-Rom spline (cubic Bezier segments with the load-time tangents); objects follow
// their position track linearly. Frames are float32 animation frames; results float32.
#pragma once

#include <cstdint>

#include "scene/scene_model.h"

void EvaluateCamera(const Scene& scene, float frame, Vec3& eye, Vec3& target);
Vec3 InterpolateObjectPosition(const Scene& scene, int32_t objectIndex, float frame);
