// The one module that calls GL. Its interface is shaped like the calls the show makes:
// immediate-mode primitives, the three matrix stacks, textures made from decoded pixels
// with their whole mip chain, clear, viewport and read-back. Every draw names the state it
// draws with (DrawState, one value), so nothing depends on what an earlier draw left.
//
// Units: positions in the units of the current matrices; angles in degrees; colours and
// texture coordinates 0..1 (colours outside are clamped when drawn); sizes and viewport in
// pixels; pixel blocks are 8-bit channels, rows top first (row 0 at t = 0).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using TextureHandle = uint32_t;  // 0: no texture

enum class Primitive : uint8_t { Polygon, Quads, Lines };

enum class BlendMode : uint8_t {
  Opaque,      // the fragment replaces the pixel
  Additive,    // src + dst
  AlphaBlend,  // src * a + dst * (1 - a)
  ColourBlend, // src * (1 - src) + dst * src: dark texels darken, light ones let the picture through
};

enum class DepthTest : uint8_t { Off, Less, LessEqual };

// Everything a draw depends on besides its vertices, its texture and the matrices.
struct DrawState {
  BlendMode blend = BlendMode::Opaque;
  DepthTest depth = DepthTest::Less;
  bool depthWrite = true;
  bool textured = false;
  float alphaAbove = NoAlphaTest;  // fragments pass when their alpha is greater

  static constexpr float NoAlphaTest = -1.0f;
  bool operator==(const DrawState&) const = default;
};

// Two paths draw the same calls: `Fixed` maps each call onto OpenGL 1.x; `Shader` batches
// vertices into arrays drawn by one GLSL program (render/shader_path.h).
enum class RenderPath : uint8_t { Fixed, Shader };

// The start-up state: depth test on, every matrix the identity, clear depth 1, on `path`
// (the fixed path, with a line on standard error, when the shader path cannot start).
void InitRender(RenderPath path = RenderPath::Fixed);
RenderPath CurrentRenderPath();
// Draws what the shader path holds back; before presenting a frame.
void FlushDraws();

// Primitives. Vertices between BeginDraw and EndDraw take the current colour and texture
// coordinate; Polygon draws one convex polygon per Begin/End.
void BeginDraw(Primitive primitive, const DrawState& state);
void EmitVertex(float x, float y, float z = 0.0f);
void EndDraw();
void SetTexCoord(float s, float t);
void SetColour(float r, float g, float b, float a = 1.0f);
// A rectangle from (x0, y0) to (x1, y1) at z = 0 in the current colour, untextured.
void DrawRect(float x0, float y0, float x1, float y1, const DrawState& state);

// Matrix stacks. Operations apply to the selected stack and multiply on the right.
enum class MatrixStack : uint8_t { ModelView, Projection, Texture };
constexpr int MatrixStackCount = 3;
using Matrix = std::array<float, 16>;  // column-major

void SelectMatrix(MatrixStack stack);
// Texture, model-view and projection tops to the identity; leaves the projection selected.
void ResetMatrices();
void LoadIdentity();
void PushMatrix();
void PopMatrix();
void Translate(float x, float y, float z);
void Rotate(float degrees, float x, float y, float z);
void Scale(float x, float y, float z);
void Ortho(double left, double right, double bottom, double top, double near, double far);
void Perspective(double fovYDegrees, double aspect, double near, double far);
void LookAt(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ, double upX,
            double upY, double upZ);
void LoadMatrix(const Matrix& matrix);

// Textures. `Clamp` repeats the edge texels beyond 0..1 (no border colour is mixed in, so
// the faces of a sky box meet without a dark seam at any mip level).
enum class TextureWrap : uint8_t { Repeat, Clamp };

// A mipmapped texture (trilinear filtering, repeat) from `channels` (3 or 4) 8-bit
// channels per pixel. A picture whose sides are not powers of two is resized to the
// nearest ones first; the chain is built on the CPU (mip_chain.h). The new texture is left
// bound. 0 when the pixels or the size are unusable.
TextureHandle CreateTexture(const uint8_t* pixels, int width, int height, int channels);
// A texture of width x height RGB pixels for copies of the frame: nearest filtering,
// edges clamped, no mip chain.
TextureHandle CreateFrameTexture(int width, int height);
// Copies the frame's lower-left width x height pixels into a frame texture.
void CopyFrameToTexture(TextureHandle texture, int width, int height);
void BindTexture(TextureHandle texture);
void DeleteTexture(TextureHandle texture);  // 0 is fine
void SetTextureWrap(TextureHandle texture, TextureWrap wrap);

// Frame.
void ClearColourAndDepth();
void ClearDepth();
void SetViewport(int x, int y, int width, int height);
// The frame's lower-left width x height pixels as RGB rows, bottom row first.
void ReadFramePixels(int width, int height, uint8_t* rgb);
// Waits until everything drawn so far is finished.
void FinishDrawing();

// The whole render state as a plain value: what a jump saves and puts back.
struct RenderState {
  DrawState draw;
  std::array<Matrix, MatrixStackCount> matrices{};
  MatrixStack selected = MatrixStack::ModelView;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<float, 2> texCoord{0.0f, 0.0f};
  TextureHandle texture = 0;
  std::array<int, 4> viewport{};  // x, y, width, height
};
RenderState SaveRenderState();
void RestoreRenderState(const RenderState& state);
