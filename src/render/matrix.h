// 4x4 matrices on the CPU, for the shader path: the same products the fixed-function
// pipeline and GLU form (column-major, each operation multiplied on the right).
//
// Units: angles in degrees; everything else in the units of the caller's space.
#pragma once

#include "render/render.h"

Matrix IdentityMatrix();
Matrix MultiplyMatrices(const Matrix& a, const Matrix& b);  // a * b
Matrix TranslationMatrix(float x, float y, float z);
Matrix RotationMatrix(float degrees, float x, float y, float z);
Matrix ScaleMatrix(float x, float y, float z);
Matrix OrthoMatrix(double left, double right, double bottom, double top, double near, double far);
Matrix PerspectiveMatrix(double fovYDegrees, double aspect, double near, double far);
Matrix LookAtMatrix(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ,
                    double upX, double upY, double upZ);
