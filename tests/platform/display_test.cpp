/*
 * Tests the desktop window through an offscreen one, then the arithmetic that fits a picture into
 * an area. The window tests work on process-wide state: options are set before the window is
 * created, GL queries and event pumping happen while it is open, and closing comes last. Key and
 * close events are pushed into SDL's own queue, and their effect is read from both the pump's
 * result and QuitRequested. The fitting test needs no window.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <array>

#include "platform/desktop/picture_fit.h"
#include "platform/display.h"
#include "platform/gl.h"

namespace {

void OpenOffscreen(int32_t width, int32_t height, int32_t bits, bool letterbox) {
  SetDisplayOptions({DisplayBackend::Offscreen, false});
  CreateDisplayWindow(width, height, bits, letterbox, true);
}

// A letterboxed viewport keeps the full width and takes 9/16 of it as height: 640 gives 360,
// leaving (480 - 360) / 2 = 60 below.
TEST(DisplayWindow, ViewportWithAndWithoutLetterbox) {
  struct Case {
    int32_t width, height, bits;
    bool letterbox;
    std::array<GLint, 4> viewport;
  } cases[] = {
      {640, 480, 32, false, {0, 0, 640, 480}},
      {640, 480, 32, true, {0, 60, 640, 360}},
      {641, 480, 16, true, {0, 59, 641, 361}},  // 360.5625 rounds up; (480 - 361) / 2 rounds down
      {320, 240, 16, false, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    OpenOffscreen(c.width, c.height, c.bits, c.letterbox);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, c.viewport) << c.width << "x" << c.height << " letterbox " << c.letterbox;
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // A driver may grant a deeper buffer than requested, so only the minimum is fixed.
    EXPECT_GE(depthBits, 16);
    CloseDisplayWindow();
    CloseDisplayWindow();  // the exit hook's second run is harmless
  }
}

SDL_Event KeyDown(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  return event;
}

SDL_Event WindowClose() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  return event;
}

TEST(DisplayWindow, EscapeAndCloseQuitThroughTheSamePump) {
  OpenOffscreen(64, 48, 32, false);
  // Pumps until false, so that a quit left over from opening the window is not charged to the
  // first case.
  while (PumpWindowEvents()) {
  }
  struct Case {
    const char* what;
    SDL_Event event;
    bool quits;
  } cases[] = {
      {"space", KeyDown(SDLK_SPACE), false},
      {"letter", KeyDown(SDLK_a), false},
      {"escape", KeyDown(SDLK_ESCAPE), true},
      {"close box", WindowClose(), true},
  };
  for (Case& c : cases) {
    // Without this reset, the true left by escape would let the close box pass on the flag alone.
    QuitRequested = false;
    ASSERT_EQ(SDL_PushEvent(&c.event), 1);
    EXPECT_EQ(PumpWindowEvents(), c.quits) << c.what;
    EXPECT_EQ(QuitRequested, c.quits) << c.what;
    while (PumpWindowEvents()) {
    }
  }
  CloseDisplayWindow();
}

}  // namespace

// The tighter side sets the scale: 500 / 480 makes the width 666.67, rounded to 667, and the left
// bar (1000 - 667) / 2 rounds down to 166. An area with a zero side expects an all-zero rectangle.
TEST(DisplayWindow, PictureFitsWithItsAspectCentred) {
  struct Case {
    int32_t pictureWidth, pictureHeight, areaWidth, areaHeight;
    int32_t x, y, width, height;
  } cases[] = {
      {640, 480, 1280, 1024, 0, 32, 1280, 960},  // full screen without the mode: bars above and below
      {640, 480, 1000, 500, 166, 0, 667, 500},   // a wide window: bars left and right
      {640, 480, 640, 480, 0, 0, 640, 480},      // the chosen size itself
      {320, 240, 1920, 1080, 240, 0, 1440, 1080},
      {640, 480, 1, 1, 0, 0, 1, 1},              // a minimised window never gets an empty picture
      {640, 480, 0, 480, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ScaledRect rect = FitPicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
    // The inner parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array{rect.x, rect.y, rect.width, rect.height}), (std::array{c.x, c.y, c.width, c.height}))
        << c.pictureWidth << "x" << c.pictureHeight << " in " << c.areaWidth << "x" << c.areaHeight;
  }
}
