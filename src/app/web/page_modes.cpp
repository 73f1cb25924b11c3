// The setup dialog's mode list for the page's start panel (web/page.js), which reads it
// before the program starts and starts it with --mode: the page's side of the dialog; and
// the timeline's end, the last moment a link may start the show at (--from).
#include <emscripten/emscripten.h>

#include "app/setup_dialog.h"
#include "segments/timeline.h"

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
EMSCRIPTEN_KEEPALIVE int vantrelline_timeline_end_ms() { return TimelineEndMs; }

}  // extern "C"
