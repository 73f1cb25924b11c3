// The batched shader path behind render.h (internal to src/render): primitives become
// triangles or lines in one vertex array, drawn by one small GLSL program (ES 1.00 style,
// so it also compiles as desktop GLSL 1.10 and on WebGL; a variant per texturing and alpha
// test) when the draw state, the texture or a matrix changes, and before anything reads or
// clears the frame.
//
// Units: as render.h; colours are clamped to 0..1 per vertex, as the fixed path does.
#pragma once

#include "render/render.h"

// Compiles the program and makes the vertex buffer; false, with the reason on standard
// error, when the driver cannot.
bool StartShaderPath();

// One primitive: its vertices join the batch as they come, and the batch is drawn first
// when `state`, `texture` or the matrices differ from the batch's.
void ShaderBegin(Primitive primitive, const DrawState& state, TextureHandle texture, const Matrix& modelViewProjection,
                 const Matrix& textureMatrix);
void ShaderVertex(const float position[3], const float texCoord[2], const float colour[4]);

// Draws the batch, if any.
void ShaderFlush();
// Blend, depth test or depth mask were set outside the path (a clear opens the depth mask):
// the next batch sets them all again.
void ShaderForgetAppliedState();
