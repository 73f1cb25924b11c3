// Key track evaluation. Intermediate sums run in double; t, the spline weights and the
// results are rounded to float32 where the track format fixes them.
#include "scene/scene_animation.h"

#include <vector>

namespace {

constexpr double SplineWeightFactor = 3.0;  // the binomial factor of the two inner weights

Vec3 KeyPosition(const VectorKey& key) { return Vec3{key.x, key.y, key.z}; }

// The segment j with K[j].Frame <= f < K[j+1].Frame (the last one when several match).
// A frame outside the keys, or in no segment (keys out of order), yields -1 and the
// position to use: the first or last key, clamped, or the first key.
ptrdiff_t LocateSegment(const VectorKey* keys, size_t n, double f, Vec3& position) {
  if (f <= keys[0].Frame) {
    position = KeyPosition(keys[0]);
    return -1;
  }
  if (f >= keys[n - 1].Frame) {
    position = KeyPosition(keys[n - 1]);
    return -1;
  }
  ptrdiff_t found = -1;
  for (size_t j = 0; j + 1 < n; ++j) {
    if (keys[j].Frame <= f && f < keys[j + 1].Frame) found = static_cast<ptrdiff_t>(j);
  }
  if (found < 0) position = KeyPosition(keys[0]);
  return found;
}

// One camera track at frame f: a cubic Bezier per segment with the load-time tangents.
Vec3 EvaluateTrack(const std::vector<VectorKey>* keys, const std::vector<Vec3>* tangents, float frame) {
  const size_t n = keys ? keys->size() : 0;
  if (n == 0) return Vec3{};
  const VectorKey* k = keys->data();
  const double f = frame;
  Vec3 clamped;
  const ptrdiff_t j = LocateSegment(k, n, f, clamped);
  if (j < 0) return clamped;

  const VectorKey& a = k[j];
  const VectorKey& b = k[j + 1];
  // A track given without tangents (never loaded) runs on zero tangents.
  const bool hasTangents = tangents && tangents->size() > static_cast<size_t>(j + 1);
  const Vec3 ta = hasTangents ? (*tangents)[j] : Vec3{};
  const Vec3 tb = hasTangents ? (*tangents)[j + 1] : Vec3{};

  // Key frames are any int32 values: their difference is taken in double, where it cannot overflow.
  const double t = static_cast<float>((f - a.Frame) / (static_cast<double>(b.Frame) - a.Frame));
  const double s = 1.0 - t;
  const double b0 = static_cast<float>(s * s * s);
  const double b1 = static_cast<float>(SplineWeightFactor * s * s * t);
  const double b2 = static_cast<float>(SplineWeightFactor * s * t * t);
  const double b3 = static_cast<float>(t * t * t);
  auto curve = [&](double p0, double p0Tangent, double p1, double p1Tangent) {
    return static_cast<float>(b0 * p0 + b1 * (p0 + p0Tangent) + b2 * (p1 - p1Tangent) + b3 * p1);
  };
  return Vec3{curve(a.x, ta.x, b.x, tb.x), curve(a.y, ta.y, b.y, tb.y), curve(a.z, ta.z, b.z, tb.z)};
}

}  // namespace

void EvaluateCamera(const Scene& scene, float frame, Vec3& eye, Vec3& target) {
  eye = EvaluateTrack(scene.CamPositionKeys.get(), scene.CamPositionTangents.get(), frame);
  target = EvaluateTrack(scene.CamTargetKeys.get(), scene.CamTargetTangents.get(), frame);
}

Vec3 InterpolateObjectPosition(const Scene& scene, int32_t objectIndex, float frame) {
  if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= scene.Objects.size()) return Vec3{};
  const SceneObject& object = scene.Objects[static_cast<size_t>(objectIndex)];
  const size_t n = object.PositionKeys.size();
  if (n == 0) return Vec3{};
  const VectorKey* k = object.PositionKeys.data();
  const double f = frame;
  Vec3 clamped;
  const ptrdiff_t j = LocateSegment(k, n, f, clamped);
  if (j < 0) return clamped;

  const VectorKey& a = k[j];
  const VectorKey& b = k[j + 1];
  const double d = static_cast<float>(static_cast<double>(b.Frame) - a.Frame);
  const double u = f - a.Frame;
  auto lerp = [&](double p0, double p1) { return static_cast<float>(p0 + (p1 - p0) * u / d); };
  return Vec3{lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z)};
}
