/*
 * Turns an SDL key code into the matching KeyPress by a linear search of a fixed table and queues
 * it with its repeat flag; passing on another key takes one more row there.
 */
#include "platform/desktop/key_codes.h"

#include <SDL2/SDL_keycode.h>

#include "platform/key_queue.h"

namespace {

struct KeyName {
  SDL_Keycode code;
  KeyPress key;
};
constexpr KeyName PassedKeys[] = {
    {SDLK_SPACE, KeyPress::Space},   {SDLK_LEFT, KeyPress::Left},         {SDLK_RIGHT, KeyPress::Right},
    {SDLK_PAGEUP, KeyPress::PageUp}, {SDLK_PAGEDOWN, KeyPress::PageDown}, {SDLK_HOME, KeyPress::Home},
    {SDLK_COMMA, KeyPress::Comma},   {SDLK_PERIOD, KeyPress::Period},     {SDLK_F1, KeyPress::F1},
};

}  // namespace

void QueueKeyPress(int32_t keyCode, bool repeat) {
  for (const KeyName& name : PassedKeys) {
    if (name.code == keyCode) {
      QueueKey(name.key, repeat);
      return;
    }
  }
}
