// The output window and its OpenGL context on SDL2.
//
// Units: pixels for sizes and the viewport; colour bits 16 or 32 (the depth buffer asks for
// the same number, falling back to what the driver offers).
// Invariant: between CreateDisplayWindow and CloseDisplayWindow the GL context is current
// on the main thread; CloseDisplayWindow undoes every step taken so far and may run twice
// (explicitly, then from the exit hook).
#include "platform/display.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <span>

#include "platform/gl.h"
#include "platform/key_queue.h"
#include "platform/message_box.h"

bool QuitRequested = false;

namespace {

constexpr const char* WindowTitle = "3D!Vanqz";
constexpr const char* WindowClassName = "Tlvq!wndwsstm";
constexpr const char* ErrorCaption = "Error ...";
constexpr double LetterboxHeightPerWidth = 0.5625;  // 16:9
constexpr int ExitDisplayFailure = 1;

struct DisplayState {
  DisplayOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  bool displayChanged = false;  // the desktop runs in a mode set here
  bool glLibraryLoaded = false;
  bool cursorHidden = false;
  bool exitHookRegistered = false;
  bool letterbox = false;
  int32_t width = 0;
  int32_t height = 0;
};
DisplayState Display;

// At process end only what outlives the process is undone: the desktop's display mode
// and the cursor. The GL driver may already have shut its own threads down from its own
// exit hook, so the context and window are left to the process end.
void RestoreDesktop() {
  if (Display.displayChanged) {
    SDL_SetWindowFullscreen(Display.window, 0);
    Display.displayChanged = false;
  }
  if (Display.cursorHidden) {
    SDL_ShowCursor(SDL_ENABLE);
    Display.cursorHidden = false;
  }
}


// Pixel format request: 32 bits ask for 8/8/8 colour and a 32-bit depth buffer, then
// accept 24 or 16 depth bits when the driver has no such format; 16 bits ask for 5/6/5
// and a 16-bit depth buffer.
void RequestPixelFormat(int32_t colourBits, int depthBits) {
  bool deep = colourBits > 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, deep ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, deep ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, deep ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

constexpr int DeepDepthChoices[] = {32, 24, 16};
constexpr int ShallowDepthChoices[] = {16};

std::span<const int> DepthChoices(int32_t colourBits) {
  if (colourBits > 16) return DeepDepthChoices;
  return ShallowDepthChoices;
}

Uint32 WindowFlags(bool fullScreen) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  // The windowed form has a sizeable frame; resizing changes neither viewport nor projection.
  if (!fullScreen) flags |= SDL_WINDOW_RESIZABLE;
  return flags;
}

// Creates the window and its context with the first depth size the driver accepts.
// On failure names the step that failed.
const char* OpenWindowWithContext(int32_t width, int32_t height, int32_t colourBits, bool fullScreen) {
  if (SDL_GL_LoadLibrary(nullptr) != 0) return "Fail: ChoosePixelFormat.";
  Display.glLibraryLoaded = true;
  bool windowCreated = false;
  for (int depthBits : DepthChoices(colourBits)) {
    RequestPixelFormat(colourBits, depthBits);
    SDL_Window* window = SDL_CreateWindow(WindowTitle, 0, 0, width, height, WindowFlags(fullScreen));
    if (!window) continue;
    windowCreated = true;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
      SDL_DestroyWindow(window);
      continue;
    }
    Display.window = window;
    Display.context = context;
    return nullptr;
  }
  if (windowCreated) return "Fail: wglCreateContext.";
  // No GL window at any depth: tell a missing pixel format from no window at all.
  SDL_Window* plain = SDL_CreateWindow(WindowTitle, 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (!plain) return "Fail: CreateWindowEx().";
  SDL_DestroyWindow(plain);
  return "Fail: SetPixelFormat.";
}

void ChangeDisplayMode(int32_t width, int32_t height, int32_t colourBits) {
  SDL_DisplayMode mode{};
  mode.format = colourBits > 16 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
  mode.w = width;
  mode.h = height;
  // A mode the desktop refuses is not reported: the picture then runs in the desktop mode.
  SDL_SetWindowDisplayMode(Display.window, &mode);
  SDL_SetWindowFullscreen(Display.window, SDL_WINDOW_FULLSCREEN);
  Display.displayChanged = true;
}

void SetViewport() {
  int32_t viewportHeight = Display.letterbox
      ? static_cast<int32_t>(std::lround(Display.width * LetterboxHeightPerWidth))
      : Display.height;
  glViewport(0, (Display.height - viewportHeight) / 2, Display.width, viewportHeight);
}

}  // namespace

void SetDisplayOptions(const DisplayOptions& options) { Display.options = options; }

void CreateDisplayWindow(int32_t width, int32_t height, int32_t colourBits, bool letterbox, bool fullScreen) {
  if (!Display.exitHookRegistered) {
    std::atexit(RestoreDesktop);
    Display.exitHookRegistered = true;
  }
  Display.letterbox = letterbox;
  Display.width = width;
  Display.height = height;
  bool offscreen = Display.options.backend == DisplayBackend::Offscreen;
  if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // X11 takes the window's WM_CLASS from here.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", WindowClassName, 1);

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) FatalDisplayError("Fail: RegisterClass().");
  Display.videoStarted = true;

  bool changeMode = fullScreen && !offscreen;
  if (const char* failure = OpenWindowWithContext(width, height, colourBits, changeMode)) {
    FatalDisplayError(failure);
  }
  SDL_ShowWindow(Display.window);
  SDL_RaiseWindow(Display.window);
  SDL_ShowCursor(SDL_DISABLE);
  Display.cursorHidden = true;
  if (changeMode) ChangeDisplayMode(width, height, colourBits);

  if (SDL_GL_MakeCurrent(Display.window, Display.context) != 0) FatalDisplayError("Fail: wglMakeCurrent.");
  bool vsync = Display.options.vsync && !offscreen;
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  SetViewport();
}

void PresentFrame() {
  if (!Display.window) return;
  SDL_GL_SwapWindow(Display.window);
  // The offscreen driver's swap neither waits for the frame nor throttles the next one, so
  // without this the driver keeps queuing frames and memory grows by about a frame a frame.
  if (Display.options.backend == DisplayBackend::Offscreen) glFinish();
}

void CloseDisplayWindow() {
  RestoreDesktop();
  if (Display.context) {
    SDL_GL_MakeCurrent(Display.window, nullptr);
    SDL_GL_DeleteContext(Display.context);
    Display.context = nullptr;
  }
  if (Display.window) {
    SDL_DestroyWindow(Display.window);
    Display.window = nullptr;
  }
  if (Display.glLibraryLoaded) {
    SDL_GL_UnloadLibrary();
    Display.glLibraryLoaded = false;
  }
  if (Display.videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Display.videoStarted = false;
  }
}

void FatalDisplayError(const char* message) {
  CloseDisplayWindow();
  ShowMessageBox(ErrorCaption, message, MessageBoxKind::Error);
  std::exit(ExitDisplayFailure);
}

bool PumpWindowEvents() {
  // A close request posts the quit message, which this same pump retrieves. SDL ends a
  // polling round before events queued during it, so the request is answered here
  // directly, after the events that were already pending.
  bool quitPosted = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:  // also SIGINT and SIGTERM
        return true;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) quitPosted = true;
        else QueueKeyPress(event.key.keysym.sym, event.key.repeat != 0);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitPosted = true;
        break;
      default:
        break;
    }
  }
  if (quitPosted) QuitRequested = true;
  return quitPosted;
}

int32_t DisplayWidth() { return Display.width; }
int32_t DisplayHeight() { return Display.height; }
