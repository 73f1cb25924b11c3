// The kept picture of a pause lives in one texture of the chosen size, copied from the
// framebuffer and drawn back with nearest filtering onto a quad that covers the viewport
// exactly, so every pixel comes back unchanged. The status line uses stb_easy_font's
// quads (a built-in 7-pixel font, no font file).
#include "app/playback_picture.h"

#include <algorithm>
#include <array>

#include "render/render.h"

// stb_easy_font is a header of static functions; the program uses only some of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace {

// The status line: stb_easy_font's glyphs are 7 pixels high on a 12-pixel line; the text
// is scaled by one for every 240 pixels of picture height (at least 1).
constexpr int32_t PixelsPerTextScale = 240;
constexpr float TextMargin = 4.0f;       // font pixels around the text
constexpr float LineHeight = 12.0f;      // font pixels
constexpr float BandAlpha = 0.6f;
constexpr float TextColour[3] = {1.0f, 1.0f, 0.8f};
constexpr size_t StatusLineMaxChars = 120;
// stb_easy_font writes four vertices per quad, each x, y, z and four colour bytes (the
// size of four floats), at most about 70 quads a letter.
constexpr size_t FontVertexFloats = 4;
constexpr size_t FontQuadsPerChar = 70;
constexpr size_t FontBufferFloats = StatusLineMaxChars * FontQuadsPerChar * 4 * FontVertexFloats;

struct PictureState {
  TextureHandle keptTexture = 0;
  int32_t keptWidth = 0;
  int32_t keptHeight = 0;
  std::array<float, FontBufferFloats> fontVertices{};
};
PictureState Picture;

// Saves the render state and puts it back when it goes.
class RenderStateGuard {
 public:
  RenderStateGuard() : saved_(SaveRenderState()) {}
  ~RenderStateGuard() { RestoreRenderState(saved_); }
  RenderStateGuard(const RenderStateGuard&) = delete;
  RenderStateGuard& operator=(const RenderStateGuard&) = delete;

 private:
  RenderState saved_;
};

// The kept picture is copied back unchanged; the status line's band blends over it and its
// letters are plain. Nothing is depth tested.
constexpr DrawState KeptFrameState = {BlendMode::Opaque, DepthTest::Off, false, true};
constexpr DrawState BandState = {BlendMode::AlphaBlend, DepthTest::Off, false, false};
constexpr DrawState LetterState = {BlendMode::Opaque, DepthTest::Off, false, false};

// Flat drawing in pixel units over the whole picture: identity texture matrix, y down when
// `yDown`.
void BeginPlainPixels(int32_t width, int32_t height, bool yDown) {
  SetViewport(0, 0, width, height);
  ResetMatrices();
  if (yDown) Ortho(0, width, height, 0, -1, 1);
  else Ortho(0, width, 0, height, -1, 1);
}

void EnsureKeptTexture(int32_t width, int32_t height) {
  if (Picture.keptTexture && Picture.keptWidth == width && Picture.keptHeight == height) return;
  DeleteTexture(Picture.keptTexture);
  Picture.keptTexture = CreateFrameTexture(width, height);
  Picture.keptWidth = width;
  Picture.keptHeight = height;
}

}  // namespace

void KeepDrawnFrame(int32_t width, int32_t height) {
  EnsureKeptTexture(width, height);
  CopyFrameToTexture(Picture.keptTexture, width, height);
}

void DrawKeptFrame(int32_t width, int32_t height) {
  if (!Picture.keptTexture) return;
  RenderStateGuard guard;
  BeginPlainPixels(width, height, false);
  BindTexture(Picture.keptTexture);
  SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  BeginDraw(Primitive::Quads, KeptFrameState);
  SetTexCoord(0, 0);
  EmitVertex(0, 0);
  SetTexCoord(1, 0);
  EmitVertex(w, 0);
  SetTexCoord(1, 1);
  EmitVertex(w, h);
  SetTexCoord(0, 1);
  EmitVertex(0, h);
  EndDraw();
}

void DrawStatusLine(const std::string& text, int32_t width, int32_t height) {
  std::string line = text.substr(0, StatusLineMaxChars);
  RenderStateGuard guard;
  BeginPlainPixels(width, height, true);
  const float scale = static_cast<float>(std::max<int32_t>(1, height / PixelsPerTextScale));
  SelectMatrix(MatrixStack::ModelView);
  Scale(scale, scale, 1.0f);

  const float textWidth = static_cast<float>(stb_easy_font_width(line.data()));
  SetColour(0.0f, 0.0f, 0.0f, BandAlpha);
  DrawRect(0.0f, 0.0f, textWidth + 2 * TextMargin, LineHeight + TextMargin, BandState);

  const int quads = stb_easy_font_print(TextMargin, TextMargin, line.data(), nullptr, Picture.fontVertices.data(),
                                        static_cast<int>(sizeof Picture.fontVertices));
  SetColour(TextColour[0], TextColour[1], TextColour[2], 1.0f);
  BeginDraw(Primitive::Quads, LetterState);
  for (int vertex = 0; vertex < quads * 4; ++vertex) {
    const float* xyz = Picture.fontVertices.data() + vertex * FontVertexFloats;
    EmitVertex(xyz[0], xyz[1]);
  }
  EndDraw();
}
