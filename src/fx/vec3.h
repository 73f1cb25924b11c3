// Vector math on caller-owned vectors. Every operation reads its inputs before it
// writes, so a result may alias an input. Nothing here allocates.
#pragma once

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Vectors shorter than this are left as they are by Vec3Normalize.
constexpr float NormalizeMinLength = 0.0001f;

void Vec3Set(Vec3& v, float x, float y, float z);
void Vec3Sub(Vec3& r, const Vec3& a, const Vec3& b);    // r = a - b
void Vec3Cross(Vec3& r, const Vec3& a, const Vec3& b);  // r = a x b
void Vec3Normalize(Vec3& v);                            // unit length unless shorter than NormalizeMinLength
void Vec3Scale(Vec3& v, float s);                       // v = v * s
