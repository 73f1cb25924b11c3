// The page has one audio output, the browser's Web Audio; the reason it failed is what the
// page noted (web/page.js), or that the browser has none.
#include "platform/audio_drivers.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace {

EM_JS(char*, WebAudioFailure, (), {
  const reason = Module['audio'] && Module['audio'].failure ? Module['audio'].failure : 'this browser has no Web Audio';
  return stringToNewUTF8(reason);
});

}  // namespace

void BeginAudioDriverProbe() {}

std::string LastAudioFailureReason() {
  char* reason = WebAudioFailure();
  std::string text(reason);
  std::free(reason);
  return text;
}
