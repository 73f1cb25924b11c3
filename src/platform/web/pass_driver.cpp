// The page's driver of the passes: one pass on every animation frame of the browser, and the
// status of a real-time run for the page's script.
#include "platform/pass_driver.h"

#include <emscripten/emscripten.h>

#include "base/process_exit.h"

namespace {

// 0: the browser's animation-frame rate.
constexpr int AnimationFrameRate = 0;
// Runs on the fixed-step clock (the page's test mode, screenshots, the benchmark) are not
// tied to the display's rate: passes follow each other for up to this long in one
// animation frame, and the browser shows the last.
constexpr double FixedStepFrameBudgetMs = 50.0;

PassDriverDesc Driver{};
// The music position read right after the last pass, so that the page's status pairs it
// with that pass's timeline time rather than with a later moment.
uint32_t PassMusicPosition = 0;

void RunPassesOfFrame() {
  const double start = emscripten_get_now();
  do {
    if (!Driver.runPass()) {
      emscripten_cancel_main_loop();
      ExitProgram(Driver.exitCode());
    }
    PassMusicPosition = Driver.musicPosition();
  } while (Driver.fixedStepActive() && emscripten_get_now() - start < FixedStepFrameBudgetMs);
}

}  // namespace

const bool PassDriverHoldsFrames = false;

void DrivePasses(const PassDriverDesc& desc) {
  Driver = desc;
  // Never returns: the browser calls the passes from now on.
  emscripten_set_main_loop(RunPassesOfFrame, AnimationFrameRate, true);
  __builtin_unreachable();
}

extern "C" {

// The status of a run: the last pass's timeline milliseconds and the music position in
// bytes after it, and whether the show is paused.
EMSCRIPTEN_KEEPALIVE int vantrelline_timeline_ms() { return Driver.timelineMs ? Driver.timelineMs() : 0; }
EMSCRIPTEN_KEEPALIVE unsigned vantrelline_music_position() { return PassMusicPosition; }
EMSCRIPTEN_KEEPALIVE int vantrelline_paused() { return Driver.paused && Driver.paused(); }

}  // extern "C"
