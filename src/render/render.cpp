// The render layer's calls on both paths. The fixed path maps each call onto OpenGL 1.x
// (and GLU for the projection helpers): the draw state of the last draw is kept as a value
// and a draw changes only what differs, in the manner of a state bit field compared with
// the one set before. The shader path keeps the matrix stacks on the CPU and hands whole
// primitives to render/shader_path.
#include "render/render.h"

#include <cstddef>
#include <cstdio>

#include "platform/gl.h"
#include "render/matrix.h"
#include "render/mip_chain.h"
#include "render/shader_path.h"

namespace {

// Both arrays are indexed by the numeric value of MatrixStack, so their order must stay
// model-view, projection, texture.
constexpr GLenum MatrixModes[MatrixStackCount] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
constexpr GLenum MatrixReads[MatrixStackCount] = {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX};
constexpr int DefaultUnpackAlignment = 4;

// The colour, texture coordinate, texture and selected stack are recorded on both paths, because
// SaveRenderState reads them from here rather than from GL. The matrix tops live here only on the
// shader path; the fixed path leaves them in GL.
struct RenderModule {
  RenderPath path = RenderPath::Fixed;
  DrawState applied;        // what GL holds now (fixed path)
  MatrixStack selected = MatrixStack::ModelView;
  TextureHandle texture = 0;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<float, 2> texCoord{0.0f, 0.0f};
  // The shader path's matrix stacks (the top is the current matrix) and primitive.
  std::array<std::vector<Matrix>, MatrixStackCount> stacks;
};
RenderModule Render;

bool Batched() { return Render.path == RenderPath::Shader; }

// The reference points into a vector, so a PushMatrix on the same stack may invalidate it; use it
// at once and do not keep it.
Matrix& Top() { return Render.stacks[static_cast<int>(Render.selected)].back(); }
Matrix& TopOf(MatrixStack stack) { return Render.stacks[static_cast<int>(stack)].back(); }

// The shader path multiplies the current matrix on the right, as GL does.
void MultiplyTop(const Matrix& m) { Top() = MultiplyMatrices(Top(), m); }

void Enable(GLenum capability, bool on) {
  if (on) glEnable(capability);
  else glDisable(capability);
}

void ApplyBlend(BlendMode blend) {
  Enable(GL_BLEND, blend != BlendMode::Opaque);
  switch (blend) {
    case BlendMode::Opaque: break;
    case BlendMode::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
    case BlendMode::AlphaBlend: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    // With source 0.25 over 0.8 this gives 0.25 * 0.75 + 0.8 * 0.25 = 0.3875. Black texels give 0
    // and white ones leave the pixel as it was.
    case BlendMode::ColourBlend: glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR); break;
  }
}

// With the test disabled GL writes no depth either, whatever the depth mask says. The comparison
// function is left alone then, and set again when the test comes back on.
void ApplyDepth(DepthTest depth) {
  Enable(GL_DEPTH_TEST, depth != DepthTest::Off);
  if (depth != DepthTest::Off) glDepthFunc(depth == DepthTest::LessEqual ? GL_LEQUAL : GL_LESS);
}

// NoAlphaTest is -1, outside the range of alpha, so an exact comparison tells it from real
// thresholds. A threshold of 0 still enables the test and drops fully transparent fragments.
void ApplyAlphaTest(float above) {
  Enable(GL_ALPHA_TEST, above != DrawState::NoAlphaTest);
  if (above != DrawState::NoAlphaTest) glAlphaFunc(GL_GREATER, above);
}

// Sets what differs from the state GL holds; `force` sets everything.
void ApplyDrawState(const DrawState& state, bool force) {
  // A reference, so each comparison sees the previous draw's values until the last line overwrites
  // them. Two draws that differ only in depthWrite cost one glDepthMask call.
  DrawState& held = Render.applied;
  if (force || state.blend != held.blend) ApplyBlend(state.blend);
  if (force || state.depth != held.depth) ApplyDepth(state.depth);
  if (force || state.depthWrite != held.depthWrite) glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
  if (force || state.textured != held.textured) Enable(GL_TEXTURE_2D, state.textured);
  if (force || state.alphaAbove != held.alphaAbove) ApplyAlphaTest(state.alphaAbove);
  held = state;
}

GLenum PrimitiveMode(Primitive primitive) {
  switch (primitive) {
    case Primitive::Polygon: return GL_POLYGON;
    case Primitive::Quads: return GL_QUADS;
    case Primitive::Lines: return GL_LINES;
  }
  return GL_POLYGON;
}

GLint WrapMode(TextureWrap wrap) { return wrap == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

}  // namespace

void InitRender(RenderPath path) {
  // Starts from a fresh record whose path is Fixed; it changes only once StartShaderPath succeeds,
  // so a failure simply carries on into the fixed set-up below.
  Render = RenderModule{};
  // Each stack begins with one matrix and PopMatrix keeps the last one, so back() always has
  // something to return.
  for (auto& stack : Render.stacks) stack.assign(1, IdentityMatrix());
  if (path == RenderPath::Shader) {
    if (StartShaderPath()) Render.path = RenderPath::Shader;
    else std::fprintf(stderr, "vantrelline: the shader path cannot start; drawing with the fixed path\n");
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The rest is the fixed path's start-up state; the shader path sets its state with every
  // batch, and WebGL knows none of these calls.
  if (Batched()) return;
  glClearDepth(1.0);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  for (GLenum mode : MatrixModes) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  glMatrixMode(GL_MODELVIEW);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glTexCoord2f(0.0f, 0.0f);
  // Must be forced: the record already holds these defaults, so a plain comparison would send
  // nothing, while a new GL context has its depth test disabled and DrawState asks for Less.
  ApplyDrawState(DrawState{}, true);
}

RenderPath CurrentRenderPath() { return Render.path; }

void FlushDraws() {
  if (Batched()) ShaderFlush();
}

void BeginDraw(Primitive primitive, const DrawState& state) {
  if (Batched()) {
    // The texture and matrices are handed over here, so changing them before EndDraw affects only
    // later primitives. The projection stands on the left because vertices pass through the
    // model-view matrix first.
    ShaderBegin(primitive, state, Render.texture,
                MultiplyMatrices(TopOf(MatrixStack::Projection), TopOf(MatrixStack::ModelView)),
                TopOf(MatrixStack::Texture));
    return;
  }
  // The state has to be set before glBegin, as GL rejects such changes between glBegin and glEnd.
  ApplyDrawState(state, false);
  glBegin(PrimitiveMode(primitive));
}

void EmitVertex(float x, float y, float z) {
  if (!Batched()) {
    glVertex3f(x, y, z);
    return;
  }
  const float position[3] = {x, y, z};
  // GL attaches its current colour and texture coordinate to a vertex by itself; here the recorded
  // ones are passed along with each position.
  ShaderVertex(position, Render.texCoord.data(), Render.colour.data());
}

void EndDraw() {
  if (!Batched()) glEnd();  // the shader path has already batched every vertex
}

void SetTexCoord(float s, float t) {
  Render.texCoord = {s, t};
  if (!Batched()) glTexCoord2f(s, t);
}

void SetColour(float r, float g, float b, float a) {
  Render.colour = {r, g, b, a};
  if (!Batched()) glColor4f(r, g, b, a);
}

void DrawRect(float x0, float y0, float x1, float y1, const DrawState& state) {
  if (!Batched()) {
    ApplyDrawState(state, false);
    glRectf(x0, y0, x1, y1);
    return;
  }
  // The corners go round the edge, since a quad is split into corners 0, 1, 2 and 0, 2, 3. For (0,
  // 0) to (4, 2) they are (0, 0), (4, 0), (4, 2), (0, 2); a crossed order would fold the
  // rectangle.
  BeginDraw(Primitive::Quads, state);
  EmitVertex(x0, y0);
  EmitVertex(x1, y0);
  EmitVertex(x1, y1);
  EmitVertex(x0, y1);
  EndDraw();
}

void SelectMatrix(MatrixStack stack) {
  Render.selected = stack;
  if (!Batched()) glMatrixMode(MatrixModes[static_cast<int>(stack)]);
}

void ResetMatrices() {
  // The last stack listed stays selected, so reordering the list would send a caller's following
  // Ortho or Perspective to another stack.
  for (MatrixStack stack : {MatrixStack::Texture, MatrixStack::ModelView, MatrixStack::Projection}) {
    SelectMatrix(stack);
    LoadIdentity();
  }
}

void LoadIdentity() {
  if (Batched()) Top() = IdentityMatrix();
  else glLoadIdentity();
}

void PushMatrix() {
  if (!Batched()) {
    glPushMatrix();
    return;
  }
  auto& stack = Render.stacks[static_cast<int>(Render.selected)];
  stack.push_back(stack.back());
}

void PopMatrix() {
  if (!Batched()) {
    glPopMatrix();
    return;
  }
  auto& stack = Render.stacks[static_cast<int>(Render.selected)];
  // The bottom matrix is never removed; a pop too many leaves the stack unchanged.
  if (stack.size() > 1) stack.pop_back();
}

void Translate(float x, float y, float z) {
  if (Batched()) MultiplyTop(TranslationMatrix(x, y, z));
  else glTranslatef(x, y, z);
}

void Rotate(float degrees, float x, float y, float z) {
  if (Batched()) MultiplyTop(RotationMatrix(degrees, x, y, z));
  else glRotatef(degrees, x, y, z);
}

void Scale(float x, float y, float z) {
  if (Batched()) MultiplyTop(ScaleMatrix(x, y, z));
  else glScalef(x, y, z);
}

void Ortho(double left, double right, double bottom, double top, double near, double far) {
  if (Batched()) MultiplyTop(OrthoMatrix(left, right, bottom, top, near, far));
  else glOrtho(left, right, bottom, top, near, far);
}

void Perspective(double fovYDegrees, double aspect, double near, double far) {
  if (Batched()) MultiplyTop(PerspectiveMatrix(fovYDegrees, aspect, near, far));
  else gluPerspective(fovYDegrees, aspect, near, far);
}

void LookAt(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ, double upX,
            double upY, double upZ) {
  if (Batched()) MultiplyTop(LookAtMatrix(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ));
  else gluLookAt(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ);
}

// Replaces the current matrix instead of multiplying it; the 16 floats are column-major, as
// glLoadMatrixf expects.
void LoadMatrix(const Matrix& matrix) {
  if (Batched()) Top() = matrix;
  else glLoadMatrixf(matrix.data());
}

TextureHandle CreateTexture(const uint8_t* pixels, int width, int height, int channels) {
  // One and two channels are refused here although BuildMipChain takes them, because only RGB and
  // RGBA formats are chosen below.
  if (!pixels || width <= 0 || height <= 0 || channels < 3 || channels > 4) return 0;
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // Level 0 may point at the caller's pixels. That is enough here, as glTexImage2D copies each
  // level before it returns.
  const MipChain chain = BuildMipChain(pixels, width, height, channels, maxSide);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);  // and left bound
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // This filter needs every level down to 1 x 1, or GL treats the texture as incomplete. A 768 x
  // 116 picture becomes 1024 x 128 and, if maxSide allows it, has 11 levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
  // Rows are packed, while GL's default alignment of 4 would skip bytes: an RGB level 2 pixels
  // wide has rows of 6 bytes, which GL would step through 8 at a time.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t level = 0; level < chain.levels.size(); ++level) {
    const MipLevel& mip = chain.levels[level];
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(format), mip.width, mip.height, 0,
                 format, GL_UNSIGNED_BYTE, mip.pixels);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, DefaultUnpackAlignment);
  // Keeps the record in step with the binding made above, so later calls that rebind
  // Render.texture return to this one.
  Render.texture = name;
  return name;
}

TextureHandle CreateFrameTexture(int width, int height) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A null pointer reserves the storage without filling it. One level is enough because the
  // nearest filter set above reads no mip levels.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, Render.texture);
  return name;
}

void CopyFrameToTexture(TextureHandle texture, int width, int height) {
  // Batched vertices are not in the frame yet, so they must be drawn before the copy.
  FlushDraws();
  glBindTexture(GL_TEXTURE_2D, texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  glBindTexture(GL_TEXTURE_2D, Render.texture);
}

// On the shader path this only records the handle: the next BeginDraw passes it on, and
// ShaderFlush binds it when the batch is drawn.
void BindTexture(TextureHandle texture) {
  Render.texture = texture;
  if (!Batched()) glBindTexture(GL_TEXTURE_2D, texture);
}

void DeleteTexture(TextureHandle texture) {
  if (texture == 0) return;
  // The waiting batch may still use this texture, so it is drawn before the name goes away.
  FlushDraws();
  // Clears the record too, as GL may hand the deleted name out again for another texture.
  if (Render.texture == texture) BindTexture(0);
  glDeleteTextures(1, &texture);
}

void SetTextureWrap(TextureHandle texture, TextureWrap wrap) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(wrap));
  glBindTexture(GL_TEXTURE_2D, Render.texture);
}

namespace {
// A clear writes depth only where the depth mask lets it, and the last draw may have closed
// it: it is opened for the clear and set back to what that draw asked for (on the shader
// path by its next batch).
void ClearBuffers(GLbitfield buffers) {
  FlushDraws();
  glDepthMask(GL_TRUE);
  glClear(buffers);
  if (Batched()) ShaderForgetAppliedState();
  else glDepthMask(Render.applied.depthWrite ? GL_TRUE : GL_FALSE);
}
}  // namespace

void ClearColourAndDepth() { ClearBuffers(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
void ClearDepth() { ClearBuffers(GL_DEPTH_BUFFER_BIT); }

void SetViewport(int x, int y, int width, int height) {
  // Vertices already batched belong to the old viewport and must be drawn before it changes.
  FlushDraws();
  glViewport(x, y, width, height);
}

void ReadFramePixels(int width, int height, uint8_t* rgb) {
  FlushDraws();
  // Rows are written without padding: 3 RGB pixels take 9 bytes, where the default alignment of 4
  // would write rows 12 bytes apart and overrun a packed buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if constexpr (GlReadsRgb) {
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return;
  }
  // RGBA is the one read-back format every ES context takes; the alpha is dropped.
  constexpr size_t RgbaBytes = 4;
  // Kept between calls, so reading frames of the same size again does not allocate.
  thread_local std::vector<uint8_t> rgba;
  const size_t pixels = static_cast<size_t>(width) * height;
  rgba.resize(pixels * RgbaBytes);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Pixel 2, for example, moves from bytes 8 to 10 of the RGBA block to bytes 6 to 8 of the RGB
  // one.
  for (size_t k = 0; k < pixels; ++k) {
    rgb[k * 3] = rgba[k * RgbaBytes];
    rgb[k * 3 + 1] = rgba[k * RgbaBytes + 1];
    rgb[k * 3 + 2] = rgba[k * RgbaBytes + 2];
  }
}

void FinishDrawing() {
  // glFinish waits only for commands GL has received, so the held batch is sent first.
  FlushDraws();
  glFinish();
}

RenderState SaveRenderState() {
  RenderState state;
  // Only the fixed path updates this value, and RestoreRenderState applies it only there.
  state.draw = Render.applied;
  // Only the top of each stack is saved; matrices pushed beneath it are not part of the state.
  for (int k = 0; k < MatrixStackCount; ++k) {
    if (Batched()) state.matrices[k] = Render.stacks[k].back();
    else glGetFloatv(MatrixReads[k], state.matrices[k].data());
  }
  state.selected = Render.selected;
  state.colour = Render.colour;
  state.texCoord = Render.texCoord;
  state.texture = Render.texture;
  glGetIntegerv(GL_VIEWPORT, state.viewport.data());
  return state;
}

void RestoreRenderState(const RenderState& state) {
  // The held batch was emitted under the old viewport and has to be drawn before the state is
  // replaced.
  FlushDraws();
  for (int k = 0; k < MatrixStackCount; ++k) {
    SelectMatrix(static_cast<MatrixStack>(k));
    LoadMatrix(state.matrices[k]);
  }
  // Comes after the loop, which selects every stack in turn to load its matrix.
  SelectMatrix(state.selected);
  // Going through the public setters updates both the record and, on the fixed path, GL itself.
  SetColour(state.colour[0], state.colour[1], state.colour[2], state.colour[3]);
  SetTexCoord(state.texCoord[0], state.texCoord[1]);
  BindTexture(state.texture);
  SetViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
  if (!Batched()) ApplyDrawState(state.draw, true);
}
