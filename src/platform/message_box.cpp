// Message boxes on SDL. The caption and text always go to standard error first, so the
// reason of a failure is kept even where no box can be shown (no display, tests).
#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct MessageBoxState {
  bool disabled = false;
  MessageBoxObserver observer = nullptr;
};
MessageBoxState Boxes;

bool BoxesAllowed() {
  if (Boxes.disabled) return false;
  const char* off = std::getenv("VANTRELLINE_NO_MESSAGE_BOXES");
  return off == nullptr || *off == '\0';
}

}  // namespace

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (Boxes.observer) Boxes.observer(caption, kind);
  if (!BoxesAllowed()) return;
  Uint32 flags = kind == MessageBoxKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // Without a display the box fails at once; the stderr line above already told the user.
  SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr);
}

void DisableMessageBoxes() { Boxes.disabled = true; }

void SetMessageBoxObserver(MessageBoxObserver observer) { Boxes.observer = observer; }
