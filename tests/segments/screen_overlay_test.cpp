/*
 * Checks the drawing helpers for pictures laid over the scene: the choice of brain frame,
 * billboard axes, full-screen and shaken rectangles, the frame overlay and single billboards. The
 * first two are plain calculations compared with tables. The others draw into an offscreen window
 * whose state is reset before each test, and are judged by reading pixels back or, for the shaken
 * rectangle, by capturing vertex positions. Tests that depend on random numbers restart the shared
 * generator first and again when they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/gl_test_context.h"
#include "fx/noise_textures.h"
#include "fx/random.h"
#include "segments/load_assets.h"
#include "segments/screen_overlay.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

// Time is rounded to the nearest 100 ms step, with exact halves going to the even step, and the
// steps repeat every 60. Steps 0 to 29 give frames 0 to 29, and steps 30 to 59 give 59 minus the
// step.
TEST(BrainFrameIndex, RunsForwardThenBackOneStepPer100Ms) {
  struct Case {
    int32_t t;
    int32_t frame;
  };
  // For example 3051 rounds to step 31 and gives 59 - 31 = 28, while 43449 rounds to 434, which is
  // step 14 of its round. Frames 0 and 29 each last two steps, because the sequence repeats them
  // where it turns.
  const Case cases[] = {
      {0, 0},       {50, 0},      {51, 1},      {149, 1},     {150, 2},     {250, 2},
      {251, 3},     {350, 4},     {2850, 28},   {2851, 29},   {3049, 29},   {3050, 29},
      {3051, 28},   {5849, 1},    {5850, 1},    {5851, 0},    {6050, 0},    {6051, 1},
      {6000 * 7 + 1449, 14},
  };
  for (const Case& c : cases) EXPECT_EQ(BrainFrameIndex(c.t), c.frame) << "t = " << c.t;
}

// Right is world up crossed with the view direction, and up is the view direction crossed with
// right, both scaled to the size. Looking down -z this gives right = (0, 1, 0) x (0, 0, -1) = (-1,
// 0, 0), so it points to the viewer's left.
TEST(BillboardAxes, RightAndUpAcrossTheViewWithWorldUpY) {
  struct Case {
    const char* name;
    Vec3 eye, target;
    float size;
    Vec3 right, up;
  };
  const Case cases[] = {
      {"looking down -z", {0, 0, 10}, {0, 0, 0}, 2, {-2, 0, 0}, {0, 2, 0}},
      {"looking along +x", {-5, 0, 0}, {0, 0, 0}, 1, {0, 0, -1}, {0, 1, 0}},
      {"looking along y collapses", {0, 3, 0}, {0, -4, 0}, 5, {0, 0, 0}, {0, 0, 0}},
      {"eye on target collapses", {1, 1, 1}, {1, 1, 1}, 5, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start at 9 so that the collapsing cases must really write zeros and cannot pass
    // by leaving them untouched.
    Vec3 right{9, 9, 9};
    Vec3 up{9, 9, 9};
    BillboardAxes(c.eye, c.target, c.size, right, up);
    EXPECT_FLOAT_EQ(right.x, c.right.x);
    EXPECT_FLOAT_EQ(right.y, c.right.y);
    EXPECT_FLOAT_EQ(right.z, c.right.z);
    EXPECT_FLOAT_EQ(up.x, c.up.x);
    EXPECT_FLOAT_EQ(up.y, c.up.y);
    EXPECT_FLOAT_EQ(up.z, c.up.z);
  }
}

// Pictures drawn as they are: no blending, no depth test.
constexpr DrawState PlainPicture = {BlendMode::Opaque, DepthTest::Off, true, true};

// A 16:9 window, so nothing here can lean on a 4:3 shape.
class OverlayDrawing : public ::testing::Test {
 protected:
  static constexpr int Width = 320;
  static constexpr int Height = 180;
  static void SetUpTestSuite() { context_ = std::make_unique<GlTestContext>(Width, Height); }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(context_->ok());
    InitRender();
    // Set after InitRender, so each test begins from these values whatever the previous test or
    // the initialisation left.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
  }

  // A nearest-filtered texture from rows of RGBA texels, first row first.
  static GLuint MakeTexture(int w, int h, const std::vector<Rgba>& texels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Rows are read with no padding between them, whatever alignment was set before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
  }
  // Row 0 is the bottom of the window, as GL counts, and each pixel takes four bytes.
  static Rgba At(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * Width + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
  }
  static bool InCornerBox(int x, int y) {  // pixel centres inside CornerBoxRect
    // Maps the pixel centre to device coordinates: x = 0 of 320 gives 0.5 / 320 * 2 - 1 =
    // -0.996875.
    const float nx = (x + 0.5f) / Width * 2 - 1;
    const float ny = (y + 0.5f) / Height * 2 - 1;
    return nx > CornerBoxRect.left && nx < CornerBoxRect.right && ny > CornerBoxRect.bottom &&
           ny < CornerBoxRect.top;
  }
  static inline std::unique_ptr<GlTestContext> context_;
};

TEST_F(OverlayDrawing, FullScreenRectCoversEveryPixelWithTheFirstRowOnTop) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, MakeTexture(2, 2, {red, green, blue, white}));
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);

  BeginScreenOverlay();
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  DrawScreenRect(FullScreenRect, PlainPicture);

  const std::vector<uint8_t> frame = context_->Frame();
  int uncovered = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const Rgba p = At(frame, x, y);
      // Each texel colour has at least one channel at 255, so a pixel with three zeros can only be
      // the clear colour.
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++uncovered;
    }
  EXPECT_EQ(uncovered, 0);
  EXPECT_EQ(At(frame, 0, Height - 1), red);  // top left: first texel of the first row
  EXPECT_EQ(At(frame, Width - 1, Height - 1), green);
  EXPECT_EQ(At(frame, 0, 0), blue);
  EXPECT_EQ(At(frame, Width - 1, 0), white);
}

TEST_F(OverlayDrawing, ShakenCopiesDrawTheXOffsetFirst) {
  ResetRandom();
  std::vector<GLfloat> buffer(1000);
  // GL wants the buffer set before feedback mode is entered. In that mode nothing is rasterised;
  // the transformed vertices are written to the buffer instead.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  BeginScreenOverlay();
  // The logo's own shake settings with the number of copies cut to one, so the capture holds a
  // single rectangle and two draws.
  const ShakeParams oneCopy = {1, LogoShake.range, LogoShake.divisor, LogoShake.centre};
  DrawShakenRect(LogoRect, 1.0, oneCopy, PlainPicture);
  // Leaving feedback mode returns the number of values written, or a negative number on overflow.
  // One quad needs 2 + 4 * 2 = 10 values, far below 1000.
  buffer.resize(static_cast<size_t>(glRenderMode(GL_RENDER)));
  EXPECT_EQ(RandomGenerator.draws, 2u);

  // Polygons of x, y window positions (GL may split the quad): token, count, vertices.
  float minX = 1e9f, minY = 1e9f;
  for (size_t i = 0; i + 1 < buffer.size();) {
    ASSERT_EQ(buffer[i], static_cast<GLfloat>(GL_POLYGON_TOKEN));
    const size_t count = static_cast<size_t>(buffer[i + 1]);
    for (size_t v = 0; v < count; ++v) {
      minX = std::min(minX, buffer[i + 2 + 2 * v]);
      minY = std::min(minY, buffer[i + 3 + 2 * v]);
    }
    i += 2 + 2 * count;
  }
  // The first two draws are 0 and 9: dx = 0 / 1000 - 0.15, dy = 9 / 1000 - 0.15.
  EXPECT_NEAR(minX, (LogoRect.left - 0.15f + 1) / 2 * Width, 1e-2f);
  // If the two draws were swapped, the corner would move by 0.009 / 2 * 180 = 0.81 pixels here and
  // 1.44 in x, far beyond the tolerance.
  EXPECT_NEAR(minY, (LogoRect.bottom - 0.141f + 1) / 2 * Height, 1e-2f);
  ResetRandom();
}

TEST_F(OverlayDrawing, FrameOverlayDarkensTheCornerBoxAndAddsNoise) {
  ResetRandom();
  // Built right after the reset, so the noise is the same on each run.
  BuildNoiseTextures();
  const Rgba opaqueWhite{255, 255, 255, 255}, clearWhite{255, 255, 255, 0};
  const Rgba black{0, 0, 0, 255}, grey{128, 128, 128, 255};
  const GLuint opaqueBorder = MakeTexture(1, 1, {opaqueWhite});
  const GLuint clearBorder = MakeTexture(1, 1, {clearWhite});
  const GLuint blackBrain = MakeTexture(1, 1, {black});
  const GLuint whiteBrain = MakeTexture(1, 1, {opaqueWhite});
  const GLuint greyBrain = MakeTexture(1, 1, {grey});
  const int scene[3] = {100, 150, 200};
  constexpr int MaxNoise = 62;

  struct Case {
    const char* name;
    float colour;
    GLuint border, brain;
    int boxLow[3], boxHigh[3];  // range of every corner-box pixel
  };
  // The bounds widen by 1 for rounding when they are tested. For blue over a white brain 200 + 62
  // passes 255, so there only the lower bound can fail.
  const Case cases[] = {
      // Colour 0: the brain step blackens the box, noise and border add nothing.
      {"colour 0", 0, opaqueBorder, greyBrain, {0, 0, 0}, {0, 0, 0}},
      // Black brain: the box shows only the noise.
      {"black brain", 1, clearBorder, blackBrain, {0, 0, 0}, {MaxNoise, MaxNoise, MaxNoise}},
      // White brain: the scene shows through, with the noise added.
      {"white brain", 1, clearBorder, whiteBrain, {100, 150, 200}, {100 + MaxNoise, 150 + MaxNoise, 200 + MaxNoise}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Assets.BorderTexture = c.border;
    // All frames get the same picture, so the one that time 4321 selects does not matter.
    for (GLuint& frame : Assets.BrainFrames) frame = c.brain;
    glClearColor(scene[0] / 255.0f, scene[1] / 255.0f, scene[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The current colour is an input of the overlay, so it must be set before the call.
    glColor4f(c.colour, c.colour, c.colour, c.colour);
    const uint64_t draws = RandomGenerator.draws;
    DrawFrameOverlay(4321);
    // One draw is expected at colour 0 as well, so a faded overlay still advances the random
    // sequence.
    EXPECT_EQ(RandomGenerator.draws, draws + 1);

    const std::vector<uint8_t> frame = context_->Frame();
    int wrongOutside = 0, wrongInside = 0, noisy = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const Rgba p = At(frame, x, y);
        if (InCornerBox(x, y)) {
          for (int ch = 0; ch < 3; ++ch)
            if (p[ch] < c.boxLow[ch] - 1 || p[ch] > c.boxHigh[ch] + 1) ++wrongInside;
          // Counts pixels clearly above the lower bound. Without this, a box with no noise at all
          // would still fit its range.
          if (p[0] > c.boxLow[0] + 1) ++noisy;
        } else {
          // Outside the box the scene must come through unchanged, so noise and brain may only
          // touch the box.
          for (int ch = 0; ch < 3; ++ch)
            if (std::abs(p[ch] - scene[ch]) > 1) ++wrongOutside;
        }
      }
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_EQ(wrongInside, 0);
    if (c.colour > 0) {
      EXPECT_GT(noisy, 0);
    }
  }

  ResetRandom();
}

// The corners lie at the centre plus or minus one axis, not at sums of both axes, which makes a
// diamond.
TEST_F(OverlayDrawing, BillboardIsADiamondWithThePictureTurned) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, MakeTexture(2, 2, {red, green, blue, white}));
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  BeginScreenOverlay();
  // Replaces the overlay's projection so that the 60 unit axes reach 60 pixels. Samples taken 50
  // pixels out then fall just inside each corner.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-Width / 2.0, Width / 2.0, -Height / 2.0, Height / 2.0, -100, 100);  // one unit per pixel

  Vec3 right, up;
  BillboardAxes(Vec3{0, 0, 10}, Vec3{0, 0, 0}, 60, right, up);  // right (-60, 0, 0), up (0, 60, 0)
  DrawBillboard(Vec3{0, 0, 0}, right, up, PlainPicture);
  const std::vector<uint8_t> frame = context_->Frame();
  const int cx = Width / 2, cy = Height / 2;
  EXPECT_EQ(At(frame, cx + 50, cy), red);    // P - R: texture (0, 0)
  EXPECT_EQ(At(frame, cx, cy - 50), green);  // P - U: texture (1, 0)
  EXPECT_EQ(At(frame, cx - 50, cy), white);  // P + R: texture (1, 1)
  EXPECT_EQ(At(frame, cx, cy + 50), blue);   // P + U: texture (0, 1)
  // 40 + 40 is more than 60, so the point lies beyond the edge between the red and blue corners,
  // and those two channels would show a spill.
  EXPECT_EQ(At(frame, cx + 40, cy + 40)[0] + At(frame, cx + 40, cy + 40)[2], 0);  // outside the diamond
}

}  // namespace
