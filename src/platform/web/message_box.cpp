// Message boxes in the page: the caption and text go to standard error (the browser's
// console) and to the page's message panel, which waits for no one, so boxes stay on even in
// the page's test mode.
#include "platform/message_box.h"

#include <emscripten/emscripten.h>

#include <cstdio>

namespace {

MessageBoxObserver Observer = nullptr;

EM_JS(void, ShowPagePanel, (const char* caption, const char* text, bool error), {
  if (Module['showMessage']) Module['showMessage'](UTF8ToString(caption), UTF8ToString(text), error);
});

}  // namespace

// The page has no signals: the exit code is not needed.
void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind, int) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (Observer) Observer(caption, kind);
  ShowPagePanel(caption.c_str(), text.c_str(), kind == MessageBoxKind::Error);
}

void DisableMessageBoxes() {}

void SetMessageBoxObserver(MessageBoxObserver observer) { Observer = observer; }
