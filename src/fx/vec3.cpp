/*
 * Component-wise vector operations; the three-component results are built as a temporary before
 * being assigned.
 */
#include "fx/vec3.h"

#include <cmath>

void Vec3Set(Vec3& v, float x, float y, float z) { v = Vec3{x, y, z}; }

void Vec3Sub(Vec3& r, const Vec3& a, const Vec3& b) { r = Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

void Vec3Cross(Vec3& r, const Vec3& a, const Vec3& b) {
  r = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void Vec3Normalize(Vec3& v) {
  // Squaring in double keeps large float components from overflowing.
  const float length = static_cast<float>(std::sqrt(static_cast<double>(v.x) * v.x +
                                                    static_cast<double>(v.y) * v.y +
                                                    static_cast<double>(v.z) * v.z));
  // Also prevents division by zero: (0, 0, 0) stays as it is.
  if (length < NormalizeMinLength) return;
  v.x /= length;
  v.y /= length;
  v.z /= length;
}

void Vec3Scale(Vec3& v, float s) {
  v.x *= s;
  v.y *= s;
  v.z *= s;
}
