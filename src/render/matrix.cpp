// CPU matrices: element (row r, column c) is m[c * 4 + r].
#include "render/matrix.h"

#include <cmath>
#include <numbers>

namespace {

// Builds 4x4 transforms for column vectors in OpenGL's conventions: the camera looks down -z and
// visible depth maps to -1..1. The builders fill matrices through At, and MultiplyMatrices chains
// them with the right-hand factor applied first. Angles are taken in degrees, and the trigonometry
// runs in double before results are narrowed to float.
constexpr double RadiansPerDegree = std::numbers::pi / 180.0;

// Columns are stored one after another: row 0, column 3 is m[12].
float& At(Matrix& m, int row, int column) { return m[column * 4 + row]; }

void Normalize(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero instead of becoming NaN.
  if (length == 0.0) return;
  for (int k = 0; k < 3; ++k) v[k] /= length;
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

Matrix IdentityMatrix() {
  Matrix m{};
  for (int k = 0; k < 4; ++k) At(m, k, k) = 1.0f;
  return m;
}

Matrix MultiplyMatrices(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      // Row `row` of a times column `column` of b, so the product applied to a vector acts as b
      // first, then a.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

Matrix TranslationMatrix(float x, float y, float z) {
  Matrix m = IdentityMatrix();
  At(m, 0, 3) = x;
  At(m, 1, 3) = y;
  At(m, 2, 3) = z;
  return m;
}

// Turns about an axis through the origin, which need not have unit length but must not be zero.
// For 90 degrees about z, c = 0 and s = t = 1, so (0,1) is -1 and (1,0) is 1: +x turns to +y.
Matrix RotationMatrix(float degrees, float x, float y, float z) {
  double axis[3] = {x, y, z};
  Normalize(axis);
  const double angle = degrees * RadiansPerDegree;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double ax = axis[0], ay = axis[1], az = axis[2];
  Matrix m = IdentityMatrix();
  At(m, 0, 0) = static_cast<float>(t * ax * ax + c);
  At(m, 0, 1) = static_cast<float>(t * ax * ay - s * az);
  At(m, 0, 2) = static_cast<float>(t * ax * az + s * ay);
  At(m, 1, 0) = static_cast<float>(t * ax * ay + s * az);
  At(m, 1, 1) = static_cast<float>(t * ay * ay + c);
  At(m, 1, 2) = static_cast<float>(t * ay * az - s * ax);
  At(m, 2, 0) = static_cast<float>(t * ax * az - s * ay);
  At(m, 2, 1) = static_cast<float>(t * ay * az + s * ax);
  At(m, 2, 2) = static_cast<float>(t * az * az + c);
  return m;
}

Matrix ScaleMatrix(float x, float y, float z) {
  Matrix m = IdentityMatrix();
  At(m, 0, 0) = x;
  At(m, 1, 1) = y;
  At(m, 2, 2) = z;
  return m;
}

// Maps each range to -1..1, so its two bounds must differ. With left 0 and right 640 the scale is
// 2/640 and the offset -1: x = 0 gives -1 and x = 640 gives 1.
Matrix OrthoMatrix(double left, double right, double bottom, double top, double near, double far) {
  Matrix m = IdentityMatrix();
  At(m, 0, 0) = static_cast<float>(2.0 / (right - left));
  At(m, 1, 1) = static_cast<float>(2.0 / (top - bottom));
  At(m, 2, 2) = static_cast<float>(-2.0 / (far - near));
  At(m, 0, 3) = static_cast<float>(-(right + left) / (right - left));
  At(m, 1, 3) = static_cast<float>(-(top + bottom) / (top - bottom));
  At(m, 2, 3) = static_cast<float>(-(far + near) / (far - near));
  return m;
}

Matrix PerspectiveMatrix(double fovYDegrees, double aspect, double near, double far) {
  const double cotangent = 1.0 / std::tan(fovYDegrees * RadiansPerDegree / 2.0);
  Matrix m{};
  At(m, 0, 0) = static_cast<float>(cotangent / aspect);
  At(m, 1, 1) = static_cast<float>(cotangent);
  At(m, 2, 2) = static_cast<float>(-(far + near) / (far - near));
  At(m, 2, 3) = static_cast<float>(-2.0 * near * far / (far - near));
  // Makes w equal to -z, so the later divide shrinks distant points. With near 1 and far 3 the
  // depth row is -2, -3: z = -1 gives -1/1 = -1 and z = -3 gives 3/3 = 1.
  At(m, 3, 2) = -1.0f;
  return m;
}

Matrix LookAtMatrix(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ,
                    double upX, double upY, double upZ) {
  double forward[3] = {targetX - eyeX, targetY - eyeY, targetZ - eyeZ};
  Normalize(forward);
  const double up[3] = {upX, upY, upZ};
  double side[3];
  // The up vector need not be perpendicular to the view, but must not be parallel to it: side
  // would be zero and two rows of the rotation with it.
  Cross(forward, up, side);
  Normalize(side);
  double trueUp[3];
  // Needs no normalizing, as side and forward are perpendicular unit vectors.
  Cross(side, forward, trueUp);
  Matrix m = IdentityMatrix();
  for (int c = 0; c < 3; ++c) {
    At(m, 0, c) = static_cast<float>(side[c]);
    At(m, 1, c) = static_cast<float>(trueUp[c]);
    At(m, 2, c) = static_cast<float>(-forward[c]);
  }
  // The move by -eye acts first, then the rotation. Seen from (0, 0, 5) towards the origin with up
  // +y, the origin lands at (0, 0, -5).
  return MultiplyMatrices(m, TranslationMatrix(static_cast<float>(-eyeX), static_cast<float>(-eyeY),
                                               static_cast<float>(-eyeZ)));
}
