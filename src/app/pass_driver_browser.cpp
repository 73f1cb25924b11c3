// The page's driver of the passes: one pass on every animation frame of the browser, and
// what the page's script asks of the program (the setup's mode list, the status of a
// real-time run).
#include <emscripten/emscripten.h>

#include "app/main_loop.h"
#include "app/setup_dialog.h"
#include "sync/clock.h"
#include "platform/process_exit.h"
#include "segments/timeline_pass.h"
#include "sound/sound_player.h"

namespace {

// 0: the browser's animation-frame rate.
constexpr int AnimationFrameRate = 0;
// Runs on the fixed-step clock (the page's test mode, screenshots, the benchmark) are not
// tied to the display's rate: passes follow each other for up to this long in one
// animation frame, and the browser shows the last.
constexpr double FixedStepFrameBudgetMs = 50.0;

// The music position read right after the last pass, so that the page's status pairs it
// with that pass's timeline time rather than with a later moment.
uint32_t PassMusicPosition = 0;

void RunPassesOfFrame() {
  const double start = emscripten_get_now();
  do {
    if (!RunOnePass()) {
      emscripten_cancel_main_loop();
      ExitProgram(PassesExitCode());
    }
    PassMusicPosition = MusicPosition();
  } while (FixedStepClockActive() && emscripten_get_now() - start < FixedStepFrameBudgetMs);
}

}  // namespace

void RunMainLoop() {
  // Never returns: the browser calls the passes from now on.
  emscripten_set_main_loop(RunPassesOfFrame, AnimationFrameRate, true);
  __builtin_unreachable();
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int vantrelline_mode_count() { return DisplayModeCount; }
EMSCRIPTEN_KEEPALIVE const char* vantrelline_mode_text(int index) {
  return index >= 0 && index < DisplayModeCount ? DisplayModes[index].text : "";
}
EMSCRIPTEN_KEEPALIVE int vantrelline_mode_width(int index) {
  return index >= 0 && index < DisplayModeCount ? DisplayModes[index].width : 0;
}
EMSCRIPTEN_KEEPALIVE int vantrelline_mode_height(int index) {
  return index >= 0 && index < DisplayModeCount ? DisplayModes[index].height : 0;
}
EMSCRIPTEN_KEEPALIVE int vantrelline_default_mode() { return DefaultModeIndex; }

// The status of a run: the last pass's timeline milliseconds and the music position in
// bytes after it, and whether the show is paused.
EMSCRIPTEN_KEEPALIVE int vantrelline_timeline_ms() { return TimelineMs; }
EMSCRIPTEN_KEEPALIVE unsigned vantrelline_music_position() { return PassMusicPosition; }
EMSCRIPTEN_KEEPALIVE int vantrelline_paused() { return ClockPaused(); }

}  // extern "C"
