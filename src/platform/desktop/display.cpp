// The output window and its OpenGL context on SDL2.
//
// Units: pixels for sizes and the viewport; colour bits 16 or 32 (the depth buffer asks for
// the same number, falling back to what the driver offers). The picture is the chosen
// width x height; the drawable is what the window really has (a resized window, full screen
// on a desktop without the chosen mode).
// Invariants: between CreateDisplayWindow and CloseDisplayWindow the GL context is current
// on the main thread; CloseDisplayWindow undoes every step taken so far and may run twice
// (explicitly, then from the exit hook). When the drawable differs from the picture, every
// frame is drawn into an off-screen framebuffer of the picture's size, which PresentFrame
// scales into the drawable with its aspect kept; otherwise frames go straight to the window.
#include "platform/display.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "base/messages.h"
#include "platform/desktop/display_connection.h"
#include "platform/desktop/picture_fit.h"
#include "platform/gl.h"
#include "platform/desktop/key_codes.h"
#include "platform/key_queue.h"
#include "platform/message_box.h"
#include "base/process_exit.h"

bool QuitRequested = false;

namespace {

constexpr double LetterboxHeightPerWidth = 0.5625;  // 16:9

// The GL 3.0 framebuffer-object calls of the scaling step (not in the OpenGL 1.x headers'
// prototypes; looked up through SDL once the context exists).
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

// The chosen-size picture drawn off screen: colour and depth like the window's own.
struct PictureFramebuffer {
  bool unavailable = false;  // no framebuffer objects: frames go straight to the window
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  bool bound = false;        // the frame being drawn goes to the framebuffer
};

struct DisplayState {
  DisplayOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  bool displayChanged = false;  // the desktop runs in a mode set here
  bool glLibraryLoaded = false;
  bool cursorHidden = false;
  bool connectionLost = false;  // the display server went away: no more calls to it
  bool letterbox = false;
  int32_t width = 0;
  int32_t height = 0;
  // False after a full-screen start: the window then has the screen's size, and leaving full
  // screen the first time gives it the chosen mode's size instead.
  bool windowSizeSet = false;
  // While held, the frame target is not chosen again and full-screen toggles wait
  // (`toggleWaiting`: an odd number of them came).
  bool changesHeld = false;
  bool toggleWaiting = false;
  FramebufferCalls gl;
  PictureFramebuffer picture;
};
DisplayState Display;

// At process end only what outlives the process is undone: the desktop's display mode
// and the cursor. The GL driver may already have shut its own threads down from its own
// exit hook, so the context and window are left to the process end.
void RestoreDesktop() {
  if (Display.connectionLost) return;
  if (Display.displayChanged) {
    SDL_SetWindowFullscreen(Display.window, 0);
    Display.displayChanged = false;
  }
  if (Display.cursorHidden) {
    SDL_ShowCursor(SDL_ENABLE);
    Display.cursorHidden = false;
  }
}

// The shutdown step: everything at a normal end, only what outlives the process from the
// exit hook.
void ShutDownDisplay() {
  if (InExitHook()) {
    RestoreDesktop();
  } else {
    CloseDisplayWindow();
  }
}

void SetCursorShown(bool shown) {
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  Display.cursorHidden = !shown;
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

// How the window starts: a sizeable window, a window whose display mode is changed after
// it exists, or full screen at the desktop's resolution from the start (made at the
// screen's size, so it fills the screen even where no window manager resizes it).
enum class WindowForm { Windowed, ModeChange, DesktopFullScreen };

Uint32 WindowFlags(WindowForm form) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (form == WindowForm::Windowed) flags |= SDL_WINDOW_RESIZABLE;
  if (form == WindowForm::DesktopFullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return flags;
}

// Creates the window and its context with the first depth size the driver accepts.
// On failure names the step that failed.
const char* OpenWindowWithContext(int32_t width, int32_t height, int32_t colourBits, WindowForm form) {
  if (SDL_GL_LoadLibrary(nullptr) != 0) return FailChoosePixelFormat;
  Display.glLibraryLoaded = true;
  bool windowCreated = false;
  for (int depthBits : DepthChoices(colourBits)) {
    RequestPixelFormat(colourBits, depthBits);
    SDL_Window* window = SDL_CreateWindow(WindowTitle, 0, 0, width, height, WindowFlags(form));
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
  if (windowCreated) return FailCreateContext;
  // No GL window at any depth: tell a missing pixel format from no window at all.
  SDL_Window* plain = SDL_CreateWindow(WindowTitle, 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (!plain) return FailCreateWindow;
  SDL_DestroyWindow(plain);
  return FailSetPixelFormat;
}

// The window opens at (0, 0), on the first display.
constexpr int WindowDisplayIndex = 0;

bool DesktopHasMode(int32_t width, int32_t height) {
  int displayIndex = WindowDisplayIndex;
  int modeCount = SDL_GetNumDisplayModes(displayIndex);
  for (int i = 0; i < modeCount; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(displayIndex, i, &mode) == 0 && mode.w == width && mode.h == height) return true;
  }
  return false;
}

void ChangeDisplayMode(int32_t width, int32_t height, int32_t colourBits) {
  SDL_DisplayMode mode{};
  mode.format = colourBits > 16 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
  mode.w = width;
  mode.h = height;
  SDL_SetWindowDisplayMode(Display.window, &mode);
  SDL_SetWindowFullscreen(Display.window, SDL_WINDOW_FULLSCREEN);
  Display.displayChanged = true;
}

// Full screen changes the display mode where the desktop has the chosen one; elsewhere the
// picture is scaled to the desktop's own resolution (nothing is reported).
WindowForm ChooseWindowForm(int32_t width, int32_t height, bool fullScreen) {
  if (!fullScreen || Display.options.backend == DisplayBackend::Offscreen) return WindowForm::Windowed;
  return DesktopHasMode(width, height) ? WindowForm::ModeChange : WindowForm::DesktopFullScreen;
}

// F11 and Alt+Enter: full screen at the desktop's resolution, or back to the window.
void ToggleFullScreen() {
  bool fullScreen = (SDL_GetWindowFlags(Display.window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullScreen) {
    SDL_SetWindowFullscreen(Display.window, 0);
    Display.displayChanged = false;
    SDL_SetWindowResizable(Display.window, SDL_TRUE);
    if (!Display.windowSizeSet) {
      SDL_SetWindowSize(Display.window, Display.width, Display.height);
      SDL_SetWindowPosition(Display.window, SDL_WINDOWPOS_CENTERED_DISPLAY(WindowDisplayIndex),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(WindowDisplayIndex));
      Display.windowSizeSet = true;
    }
  } else {
    SDL_SetWindowFullscreen(Display.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  SetCursorShown(fullScreen);
}

bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
  if (key.repeat) return false;
  if (key.keysym.sym == SDLK_F11) return true;
  bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
  return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

template <typename Call>
bool LookUpGlCall(Call& call, const char* name) {
  call = reinterpret_cast<Call>(SDL_GL_GetProcAddress(name));
  return call != nullptr;
}

bool LookUpFramebufferCalls() {
  FramebufferCalls& gl = Display.gl;
  return LookUpGlCall(gl.genFramebuffers, "glGenFramebuffers") &&
         LookUpGlCall(gl.bindFramebuffer, "glBindFramebuffer") &&
         LookUpGlCall(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
         LookUpGlCall(gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
         LookUpGlCall(gl.genRenderbuffers, "glGenRenderbuffers") &&
         LookUpGlCall(gl.bindRenderbuffer, "glBindRenderbuffer") &&
         LookUpGlCall(gl.renderbufferStorage, "glRenderbufferStorage") &&
         LookUpGlCall(gl.blitFramebuffer, "glBlitFramebuffer");
}

GLenum DepthFormatLikeWindow() {
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  if (depthBits >= 32) return GL_DEPTH_COMPONENT32;
  if (depthBits >= 24) return GL_DEPTH_COMPONENT24;
  return GL_DEPTH_COMPONENT16;
}

// Makes the chosen-size framebuffer once; false (and frames straight to the window from
// then on) where the driver cannot.
bool CreatePictureFramebuffer() {
  PictureFramebuffer& picture = Display.picture;
  if (picture.framebuffer) return true;
  if (picture.unavailable) return false;
  FramebufferCalls& gl = Display.gl;
  if (!LookUpFramebufferCalls()) {
    std::fprintf(stderr, "vantrelline: no framebuffer objects in this OpenGL; the picture is not scaled\n");
    picture.unavailable = true;
    return false;
  }
  GLint colourBits = 0;
  glGetIntegerv(GL_RED_BITS, &colourBits);
  GLenum colourFormat = colourBits > 5 ? GL_RGB8 : GL_RGB565;
  GLenum depthFormat = DepthFormatLikeWindow();
  gl.genRenderbuffers(1, &picture.colour);
  gl.bindRenderbuffer(GL_RENDERBUFFER, picture.colour);
  gl.renderbufferStorage(GL_RENDERBUFFER, colourFormat, Display.width, Display.height);
  gl.genRenderbuffers(1, &picture.depth);
  gl.bindRenderbuffer(GL_RENDERBUFFER, picture.depth);
  gl.renderbufferStorage(GL_RENDERBUFFER, depthFormat, Display.width, Display.height);
  gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
  gl.genFramebuffers(1, &picture.framebuffer);
  gl.bindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, picture.colour);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, picture.depth);
  bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    std::fprintf(stderr, "vantrelline: the off-screen picture cannot be made; the picture is not scaled\n");
    picture.unavailable = true;
  }
  return complete;
}

// Where the next frame goes: the chosen-size framebuffer while the drawable differs from
// the picture, else the window itself.
void ChooseFrameTarget() {
  if (Display.options.backend != DisplayBackend::Window || Display.changesHeld) return;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(Display.window, &drawableWidth, &drawableHeight);
  bool scale = drawableWidth != Display.width || drawableHeight != Display.height;
  if (scale && !Display.picture.bound && CreatePictureFramebuffer()) {
    Display.gl.bindFramebuffer(GL_FRAMEBUFFER, Display.picture.framebuffer);
    Display.picture.bound = true;
  } else if (!scale && Display.picture.bound) {
    Display.gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    Display.picture.bound = false;
  }
}

// Scales the picture into the drawable with its aspect kept, black bars around it, linear
// filtering. Only the clear colour is touched, and it is put back.
void ScalePictureToWindow() {
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(Display.window, &drawableWidth, &drawableHeight);
  ScaledRect target = FitPicture(Display.width, Display.height, drawableWidth, drawableHeight);
  FramebufferCalls& gl = Display.gl;
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, Display.picture.framebuffer);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  GLfloat clearColour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  gl.blitFramebuffer(0, 0, Display.width, Display.height, target.x, target.y, target.x + target.width,
                     target.y + target.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void OnDisplayConnectionLost() {
  Display.connectionLost = true;
  std::fprintf(stderr, "vantrelline: the connection to the display was lost\n");
  ExitProgramImmediately(ExitDisplayError);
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
  SetShutdownStep(ShutdownStep::CloseDisplay, ShutDownDisplay);
  Display.letterbox = letterbox;
  Display.width = width;
  Display.height = height;
  bool offscreen = Display.options.backend == DisplayBackend::Offscreen;
  if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // X11 takes the window's WM_CLASS from here.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", WindowClassName, 1);

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) FatalDisplayError(FailRegisterClass);
  Display.videoStarted = true;

  WindowForm form = ChooseWindowForm(width, height, fullScreen);
  Display.windowSizeSet = form == WindowForm::Windowed;
  int32_t windowWidth = width, windowHeight = height;
  SDL_DisplayMode desktop{};
  if (form == WindowForm::DesktopFullScreen && SDL_GetDesktopDisplayMode(WindowDisplayIndex, &desktop) == 0) {
    windowWidth = desktop.w;
    windowHeight = desktop.h;
  }
  if (const char* failure = OpenWindowWithContext(windowWidth, windowHeight, colourBits, form)) {
    FatalDisplayError(failure);
  }
  WatchDisplayConnection(Display.window, OnDisplayConnectionLost);
  SDL_ShowWindow(Display.window);
  SDL_RaiseWindow(Display.window);
  // The mouse cursor is hidden over the picture in full screen only.
  if (form != WindowForm::Windowed) SetCursorShown(false);
  if (form == WindowForm::ModeChange) ChangeDisplayMode(width, height, colourBits);

  if (SDL_GL_MakeCurrent(Display.window, Display.context) != 0) FatalDisplayError(FailMakeCurrent);
  bool vsync = Display.options.vsync && !offscreen;
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  SetViewport();
  ChooseFrameTarget();
}

void PresentFrame() {
  if (!Display.window) return;
  if (Display.picture.bound) ScalePictureToWindow();
  SDL_GL_SwapWindow(Display.window);
  if (Display.picture.bound) Display.gl.bindFramebuffer(GL_FRAMEBUFFER, Display.picture.framebuffer);
  ChooseFrameTarget();
  // The offscreen driver's swap neither waits for the frame nor throttles the next one, so
  // without this the driver keeps queuing frames and memory grows by about a frame a frame.
  if (Display.options.backend == DisplayBackend::Offscreen) glFinish();
}

void CloseDisplayWindow() {
  RestoreDesktop();
  // After a lost connection every call below would go to the dead server.
  if (Display.connectionLost) return;
  StopWatchingDisplayConnection();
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
  ShowMessageBox(DisplayErrorCaption, message, MessageBoxKind::Error, ExitDisplayError);
  ExitProgram(ExitDisplayError);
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
        else if (IsFullScreenToggle(event.key) && Display.changesHeld) Display.toggleWaiting = !Display.toggleWaiting;
        else if (IsFullScreenToggle(event.key)) ToggleFullScreen();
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

void HoldWindowChanges(bool hold) {
  if (hold == Display.changesHeld) return;
  Display.changesHeld = hold;
  if (hold || !Display.window) return;
  if (Display.toggleWaiting) ToggleFullScreen();
  Display.toggleWaiting = false;
  ChooseFrameTarget();
}

void SelectPictureForReading() {
  if (Display.picture.bound) {
    Display.gl.bindFramebuffer(GL_READ_FRAMEBUFFER, Display.picture.framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    glReadBuffer(GL_BACK);
  }
}

int32_t DisplayWidth() { return Display.width; }
int32_t DisplayHeight() { return Display.height; }

void UseChosenSize(int32_t width, int32_t height) {
  Display.width = width;
  Display.height = height;
}
