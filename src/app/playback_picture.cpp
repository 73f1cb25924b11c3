// The kept picture of a pause lives in one texture of the chosen size, copied from the
// framebuffer and drawn back with nearest filtering onto a quad that covers the viewport
// exactly, so every pixel comes back unchanged. The status line uses stb_easy_font's
// quads (a built-in 7-pixel font, no font file).
#include "app/playback_picture.h"

#include <algorithm>
#include <array>

#include "platform/gl.h"

// stb_easy_font is a header of static functions; the program uses only some of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace {

constexpr GLenum GuardedMatrixModes[] = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE};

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
  GLuint keptTexture = 0;
  int32_t keptWidth = 0;
  int32_t keptHeight = 0;
  std::array<float, FontBufferFloats> fontVertices{};
};
PictureState Picture;

// Saves every attribute and the three matrices, and puts them back when it goes.
class GlStateGuard {
 public:
  GlStateGuard() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (GLenum mode : GuardedMatrixModes) {
      glMatrixMode(mode);
      glPushMatrix();
    }
  }
  ~GlStateGuard() {
    for (GLenum mode : GuardedMatrixModes) {
      glMatrixMode(mode);
      glPopMatrix();
    }
    glPopAttrib();
  }
  GlStateGuard(const GlStateGuard&) = delete;
  GlStateGuard& operator=(const GlStateGuard&) = delete;
};

// Flat drawing in pixel units over the whole picture: no depth, no light, no blending,
// identity texture matrix, y down when `yDown`.
void BeginPlainPixels(int32_t width, int32_t height, bool yDown) {
  for (GLenum capability : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE,
                            GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                            GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_TEXTURE_2D}) {
    glDisable(capability);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (yDown) glOrtho(0, width, height, 0, -1, 1);
  else glOrtho(0, width, 0, height, -1, 1);
}

void EnsureKeptTexture(int32_t width, int32_t height) {
  if (Picture.keptTexture && Picture.keptWidth == width && Picture.keptHeight == height) return;
  if (!Picture.keptTexture) glGenTextures(1, &Picture.keptTexture);
  glBindTexture(GL_TEXTURE_2D, Picture.keptTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  Picture.keptWidth = width;
  Picture.keptHeight = height;
}

void CopyReadBuffer(int32_t width, int32_t height) {
  EnsureKeptTexture(width, height);
  glBindTexture(GL_TEXTURE_2D, Picture.keptTexture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

}  // namespace

void KeepDrawnFrame(int32_t width, int32_t height) {
  GlStateGuard guard;
  CopyReadBuffer(width, height);
}

void DrawKeptFrame(int32_t width, int32_t height) {
  if (!Picture.keptTexture) return;
  GlStateGuard guard;
  BeginPlainPixels(width, height, false);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Picture.keptTexture);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(w, 0);
  glTexCoord2f(1, 1);
  glVertex2f(w, h);
  glTexCoord2f(0, 1);
  glVertex2f(0, h);
  glEnd();
}

void DrawStatusLine(const std::string& text, int32_t width, int32_t height) {
  std::string line = text.substr(0, StatusLineMaxChars);
  GlStateGuard guard;
  BeginPlainPixels(width, height, true);
  const float scale = static_cast<float>(std::max<int32_t>(1, height / PixelsPerTextScale));
  glMatrixMode(GL_MODELVIEW);
  glScalef(scale, scale, 1.0f);

  const float textWidth = static_cast<float>(stb_easy_font_width(line.data()));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, BandAlpha);
  glRectf(0.0f, 0.0f, textWidth + 2 * TextMargin, LineHeight + TextMargin);

  const int quads = stb_easy_font_print(TextMargin, TextMargin, line.data(), nullptr, Picture.fontVertices.data(),
                                        static_cast<int>(sizeof Picture.fontVertices));
  glColor4f(TextColour[0], TextColour[1], TextColour[2], 1.0f);
  glBegin(GL_QUADS);
  for (int vertex = 0; vertex < quads * 4; ++vertex) {
    const float* xyz = Picture.fontVertices.data() + vertex * FontVertexFloats;
    glVertex2f(xyz[0], xyz[1]);
  }
  glEnd();
}
