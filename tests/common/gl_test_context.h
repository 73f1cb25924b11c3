// A small offscreen GL context for rendering tests (SDL's offscreen video driver, Mesa),
// with helpers to read pixels back. One context per test program is enough; create it in
// a test fixture's SetUpTestSuite or as a function-local static.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gl.h"

class GlTestContext {
 public:
  GlTestContext(int width, int height) : width_(width), height_(height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    glViewport(0, 0, width, height);
  }
  ~GlTestContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
  }
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  bool ok() const { return context_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  // RGBA of the pixel at (x, y), y counted from the bottom as GL does.
  std::array<uint8_t, 4> Pixel(int x, int y) const {
    std::array<uint8_t, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // The whole frame as RGBA rows, bottom row first.
  std::vector<uint8_t> Frame() const {
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

 private:
  int width_;
  int height_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};
