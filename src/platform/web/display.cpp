// The output canvas of the page and its WebGL 2 context (Emscripten's html5.h). The canvas
// holds the chosen width x height; the page's style scales it to fill its box or the screen
// with its aspect kept. Frames go straight to the canvas, which the browser shows when the
// animation-frame callback returns. Keys come from the page's key events: the playback keys
// into the key queue, Escape as the quit request, F11 to the page's full screen. A tap on the
// canvas of a touch screen is a playback key too (KeyOfTap).
#include "platform/display.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/gl.h"
#include "platform/key_queue.h"
#include "platform/message_box.h"
#include "base/process_exit.h"

bool QuitRequested = false;

namespace {

constexpr const char* CanvasSelector = "#canvas";
constexpr int WebGlMajorVersion = 2;

// The playback keys by the page's key codes (the key's place on the keyboard).
struct KeyName {
  const char* code;
  KeyPress key;
};
constexpr KeyName PassedKeys[] = {
    {"Space", KeyPress::Space},   {"ArrowLeft", KeyPress::Left},         {"ArrowRight", KeyPress::Right},
    {"PageUp", KeyPress::PageUp}, {"PageDown", KeyPress::PageDown},     {"Home", KeyPress::Home},
    {"Comma", KeyPress::Comma},   {"Period", KeyPress::Period},         {"F1", KeyPress::F1},
};

// A tap: one finger that lifts within this many CSS pixels of where it touched the canvas.
// A finger that moves further (a swipe, scrolling the page) or a second finger is no tap.
constexpr long TapMaxTravel = 24;

struct Tap {
  bool pending = false;  // one finger down on the canvas, not moved away yet
  long identifier = 0;
  long x = 0;  // where it touched, in CSS pixels from the canvas' box
  long y = 0;
};

struct DisplayState {
  DisplayOptions options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool quitKey = false;      // Escape since the last pump
  bool contextLost = false;
  Tap tap;
};
DisplayState Display;

// The page's full screen on the box around the canvas, or back (a key event is the user's
// gesture the browser asks for).
EM_JS(void, ToggleFullScreen, (), {
  const box = document.getElementById('screen') || Module['canvas'];
  if (document.fullscreenElement) document.exitFullscreen();
  else if (box.requestFullscreen) box.requestFullscreen().catch(() => {});
});

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
  if (std::strcmp(event->code, "Escape") == 0) {
    Display.quitKey = true;
    return EM_TRUE;
  }
  if (std::strcmp(event->code, "F11") == 0) {
    if (!event->repeat) ToggleFullScreen();
    return EM_TRUE;
  }
  for (const KeyName& name : PassedKeys) {
    if (std::strcmp(event->code, name.code) == 0) {
      QueueKey(name.key, event->repeat != 0);
      return EM_TRUE;  // no scrolling of the page by Space or the arrows
    }
  }
  return EM_FALSE;
}

// The touch of the pending tap among the event's touches; null when it is not there.
const EmscriptenTouchPoint* FindTapTouch(const EmscriptenTouchEvent* event) {
  for (int k = 0; k < event->numTouches; ++k) {
    if (event->touches[k].identifier == Display.tap.identifier) return &event->touches[k];
  }
  return nullptr;
}

bool IsNearTapStart(const EmscriptenTouchPoint& touch) {
  return std::labs(touch.targetX - Display.tap.x) <= TapMaxTravel &&
         std::labs(touch.targetY - Display.tap.y) <= TapMaxTravel;
}

// The browser keeps its own handling of touches (scrolling, zooming): only the end of a
// tap is taken from it, so that it makes no mouse click of it.
EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent* event, void*) {
  Display.tap.pending = event->numTouches == 1;
  if (Display.tap.pending) {
    const EmscriptenTouchPoint& touch = event->touches[0];
    Display.tap = {true, touch.identifier, touch.targetX, touch.targetY};
  }
  return EM_FALSE;
}

EM_BOOL OnTouchMove(int, const EmscriptenTouchEvent* event, void*) {
  const EmscriptenTouchPoint* touch = Display.tap.pending ? FindTapTouch(event) : nullptr;
  if (touch && !IsNearTapStart(*touch)) Display.tap.pending = false;
  return EM_FALSE;
}

EM_BOOL OnTouchEnd(int, const EmscriptenTouchEvent* event, void*) {
  const EmscriptenTouchPoint* touch = Display.tap.pending ? FindTapTouch(event) : nullptr;
  Display.tap.pending = false;
  if (!touch || !touch->isChanged || !IsNearTapStart(*touch)) return EM_FALSE;
  double boxWidth = 0;
  double boxHeight = 0;
  emscripten_get_element_css_size(CanvasSelector, &boxWidth, &boxHeight);
  QueueKey(KeyOfTap(touch->targetX, boxWidth, boxHeight, double(Display.width) / Display.height), false);
  return EM_TRUE;
}

EM_BOOL OnTouchCancel(int, const EmscriptenTouchEvent*, void*) {
  Display.tap.pending = false;
  return EM_FALSE;
}

// Every handler of the canvas' touches, or none.
void SetTouchHandlers(bool on) {
  emscripten_set_touchstart_callback(CanvasSelector, nullptr, EM_TRUE, on ? OnTouchStart : nullptr);
  emscripten_set_touchmove_callback(CanvasSelector, nullptr, EM_TRUE, on ? OnTouchMove : nullptr);
  emscripten_set_touchend_callback(CanvasSelector, nullptr, EM_TRUE, on ? OnTouchEnd : nullptr);
  emscripten_set_touchcancel_callback(CanvasSelector, nullptr, EM_TRUE, on ? OnTouchCancel : nullptr);
}

EM_BOOL OnContextLost(int, const void*, void*) {
  Display.contextLost = true;
  return EM_TRUE;
}

// The canvas's WebGL 2 context, made once: while the page's start panel waits when the page
// asks for it (vantrelline_prepare_display), else by CreateDisplayWindow. Not above 0 when the
// browser gives none.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE MakeContext() {
  if (Display.context > 0) return Display.context;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = WebGlMajorVersion;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  // The shader path needs nothing beyond WebGL 2 itself; asking for every extension the
  // browser offers takes longer than the rest of the context's creation.
  attributes.enableExtensionsByDefault = EM_FALSE;
  Display.context = emscripten_webgl_create_context(CanvasSelector, &attributes);
  return Display.context;
}

}  // namespace

void SetDisplayOptions(const DisplayOptions& options) { Display.options = options; }

// The form (window or full screen) is the page's: its start panel asks for full screen on
// the Start click, the only moment the browser allows it. Colour bits do not apply: WebGL
// draws 8 bits a channel.
void CreateDisplayWindow(int32_t width, int32_t height, int32_t, bool, bool) {
  Display.width = width;
  Display.height = height;
  emscripten_set_canvas_element_size(CanvasSelector, width, height);
  if (MakeContext() <= 0) FatalDisplayError("This browser cannot draw the show: it offers no WebGL 2.");
  emscripten_webgl_make_context_current(Display.context);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKeyDown);
  SetTouchHandlers(true);
  emscripten_set_webglcontextlost_callback(CanvasSelector, nullptr, EM_TRUE, OnContextLost);
  glViewport(0, 0, width, height);
}

void PresentFrame() {}

void CloseDisplayWindow() {
  if (Display.context <= 0) return;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  SetTouchHandlers(false);
  Display.context = 0;  // the canvas keeps the last frame
}

// Also from inside a pass: the browser's main loop is cancelled first, as the pass driver
// does at the show's end, since while it runs the runtime stays alive and the page would
// never hear of the exit.
void FatalDisplayError(const char* message) {
  CloseDisplayWindow();
  ShowMessageBox(DisplayErrorCaption, message, MessageBoxKind::Error, ExitDisplayError);
  emscripten_cancel_main_loop();
  ExitProgram(ExitDisplayError);
}

bool PumpWindowEvents() {
  if (Display.contextLost) FatalDisplayError("The browser took the show's WebGL context away (context lost).");
  if (!Display.quitKey) return false;
  Display.quitKey = false;
  QuitRequested = true;
  return true;
}

// The canvas keeps the chosen size whatever the page does to its box: nothing to hold.
void HoldWindowChanges(bool) {}

void SelectPictureForReading() {}

int32_t DisplayWidth() { return Display.width; }
int32_t DisplayHeight() { return Display.height; }

void UseChosenSize(int32_t width, int32_t height) {
  Display.width = width;
  Display.height = height;
}

extern "C" {

// Called by the page (web/page.js) while its start panel waits, so that the Start click does
// not wait for the context's creation. A failure is left for CreateDisplayWindow to report.
EMSCRIPTEN_KEEPALIVE void vantrelline_prepare_display() { MakeContext(); }

}  // extern "C"
