// The output window and its OpenGL context, on SDL2: windowed or full screen (with the
// display-mode change, undone by an exit hook on every way out), the pixel format request
// (colour and depth sizes, the closest available accepted), buffer swaps and input.
// Escape, the close box and the window manager's close set QuitRequested and post the
// quit message; other input does nothing; resizing changes nothing.
#pragma once

#include <cstdint>

// Set by the window's event handling on Escape or a close request.
extern bool QuitRequested;

enum class DisplayBackend {
  Window,     // a real window (X11 or Wayland through SDL)
  Offscreen,  // no display: SDL's offscreen video driver (fixed-step modes, tests)
};

struct DisplayOptions {
  DisplayBackend backend = DisplayBackend::Window;
  bool vsync = true;  // swap interval 1; --no-vsync and the offscreen modes turn it off
};
void SetDisplayOptions(const DisplayOptions& options);

// Opens the window; a failure ends the program through FatalDisplayError.
void CreateDisplayWindow(int32_t width, int32_t height, int32_t colourBits, bool letterbox, bool fullScreen);
void PresentFrame();
// Restores the display mode, releases the GL context, shows the cursor; safe to repeat.
void CloseDisplayWindow();
// CloseDisplayWindow, the box (caption "Error ..."), exit code 1.
[[noreturn]] void FatalDisplayError(const char* message);

// Handles every pending event. Returns true when the quit message was retrieved.
bool PumpWindowEvents();

// The size of the drawable in pixels (the viewport of the frame).
int32_t DisplayWidth();
int32_t DisplayHeight();
