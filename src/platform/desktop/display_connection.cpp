// Units: milliseconds for the grace period.
#include "platform/desktop/display_connection.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace {

// How long the watcher leaves the main thread to notice the loss itself, at its next call
// to the server, before it ends the program from its own thread.
constexpr int MainThreadGraceMs = 1000;

struct ConnectionWatch {
  void (*onLost)() = nullptr;
  std::atomic<bool> reported{false};
  std::atomic<bool> stopped{false};  // the program closes the connection itself
};
ConnectionWatch Watch;

void ReportLost() {
  // The first thread to notice ends the process; any other waits for that.
  if (Watch.reported.exchange(true)) {
    for (;;) pause();
  }
  Watch.onLost();
}

// Xlib's I/O error handler must not return: Xlib would end the process after it.
int OnIoError(::Display*) {
  ReportLost();
  return 0;
}

// Waits for the server's end of the socket to close. Only the hang-up is asked for, so the
// watcher never takes data or events meant for Xlib.
void WatchSocket(int fd) {
  pollfd socket{fd, POLLRDHUP, 0};
  while (poll(&socket, 1, -1) < 0 && errno == EINTR) {
  }
  if (Watch.stopped) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(MainThreadGraceMs));
  // An end of the program's own, long as it may take (a leak check at exit), is no loss.
  if (!Watch.stopped) ReportLost();
}

}  // namespace

void WatchDisplayConnection(SDL_Window* window, void (*onLost)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Watch.onLost = onLost;
  XSetIOErrorHandler(OnIoError);
  // A write to a server that has gone must come back as an error, which reaches the I/O
  // error handler, rather than end the program by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  Watch.stopped = false;
  std::thread(WatchSocket, ConnectionNumber(info.info.x11.display)).detach();
}

void StopWatchingDisplayConnection() { Watch.stopped = true; }
