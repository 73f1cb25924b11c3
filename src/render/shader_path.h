// The batched shader path behind render.h (internal to src/render): primitives become
// triangles or lines in one vertex array, drawn by one small GLSL program (ES 1.00 style,
// so it also compiles as desktop GLSL 1.10 and on WebGL) when the draw state, the texture
// or a matrix changes, and before anything reads or clears the frame.
//
// Units: as render.h; colours are clamped to 0..1 per vertex, as the fixed path does.
#pragma once

#include "render/render.h"

// Compiles the program and makes the vertex buffer; false, with the reason on standard
// error, when the driver cannot.
bool StartShaderPath();

// One primitive's vertices, then its end: the vertices join the batch, which is drawn
// first when `state`, `texture` or the matrices differ from the batch's.
void ShaderBegin(Primitive primitive);
void ShaderVertex(const float position[3], const float texCoord[2], const float colour[4]);
void ShaderEnd(const DrawState& state, TextureHandle texture, const Matrix& modelViewProjection,
               const Matrix& textureMatrix);

// Draws the batch, if any.
void ShaderFlush();
