// The page has one audio output, the browser's Web Audio; the reason it failed is what the
// page noted (web/page.js), or that the browser has none.
#include "platform/audio_drivers.h"

#include <emscripten/emscripten.h>

namespace {

// Room for the reason's text and its closing zero; a longer one is cut.
constexpr int FailureReasonBytes = 256;

// Writes the reason into `out` (size bytes): the page's runtime has stringToUTF8, not the
// library function that would allocate the text.
EM_JS(void, WebAudioFailure, (char* out, int size), {
  const reason = Module['audio'] && Module['audio'].failure ? Module['audio'].failure : 'this browser has no Web Audio';
  stringToUTF8(reason, out, size);
});

}  // namespace

void BeginAudioDriverProbe() {}

std::string WatchWithoutSoundHint() { return "open the page with ?nosound"; }

std::string LastAudioFailureReason() {
  char reason[FailureReasonBytes];
  WebAudioFailure(reason, FailureReasonBytes);
  return reason;
}
