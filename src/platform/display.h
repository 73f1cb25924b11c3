// The output window and its OpenGL context (on the desktop SDL2's window; in the page the
// canvas): windowed or full screen (with the display-mode change where the desktop has the
// mode, undone on every way out), the pixel format request (colour and depth sizes, the
// closest available accepted), buffer swaps and input. Escape, the close box and the window manager's close set QuitRequested and post the
// quit message; F11 and Alt+Enter toggle full screen at the desktop's resolution. Whatever
// size the window has (resized, or full screen without the mode), the show draws the chosen
// width x height, scaled to fill the window with its aspect kept.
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
// While held (the loading picture), the window's picture stays as drawn: a new window size
// does not move the frames into the scaled picture, and F11 or Alt+Enter waits. Releasing
// the hold applies both before the next frame is drawn.
void HoldWindowChanges(bool hold);

// Points glReadPixels at the picture of the frame just drawn (chosen size, never scaled).
void SelectPictureForReading();

// The chosen size in pixels (the picture every frame draws), set when the window opens.
int32_t DisplayWidth();
int32_t DisplayHeight();
// Sets the chosen size without a window, for frames drawn into a context made elsewhere
// (the tests' own GL contexts).
void UseChosenSize(int32_t width, int32_t height);
