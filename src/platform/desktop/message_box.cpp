// Message boxes on SDL. The caption and text always go to standard error first, so the
// reason of a failure is kept even where no box can be shown (no display, tests).
//
// SDL's box waits for its button without regard to signals (on X11 it shows the box from a
// child process and waits for it). So the box runs on a thread of its own while the calling
// thread waits for either its end or a SIGINT/SIGTERM; on a signal the box's process is
// killed and the program ends with the box's exit code.
#include "platform/message_box.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/process_exit.h"

namespace {

struct MessageBoxState {
  bool disabled = false;
  MessageBoxObserver observer = nullptr;
};
MessageBoxState Boxes;

// The pipe the box thread and the signal handler report on: one byte each.
std::atomic<int> WakeFd{-1};
constexpr char BoxClosed = 'c';
constexpr char Signalled = 's';
constexpr int EndSignals[] = {SIGINT, SIGTERM};
// After a signal: how long the box thread gets to return once its process is killed, in
// rounds of KillRoundMs (the box may still be starting its process).
constexpr int KillRoundMs = 100;
constexpr int KillRounds = 20;

bool BoxesAllowed() {
  if (Boxes.disabled) return false;
  const char* off = std::getenv("VANTRELLINE_NO_MESSAGE_BOXES");
  return off == nullptr || *off == '\0';
}

void ReportByte(char byte) {
  const int fd = WakeFd.load();
  if (fd >= 0) (void)!write(fd, &byte, 1);
}

void OnEndSignal(int) {
  const int saved = errno;
  ReportByte(Signalled);
  errno = saved;
}

// Kills the processes the thread `tid` started (the box SDL shows from a child process).
void KillChildrenOf(pid_t tid) {
  std::ifstream children("/proc/self/task/" + std::to_string(tid) + "/children");
  for (pid_t child; children >> child;) kill(child, SIGKILL);
}

// True when the box thread reported its end within `ms`.
bool BoxClosedWithin(int readFd, int ms) {
  pollfd wait{readFd, POLLIN, 0};
  while (poll(&wait, 1, ms) > 0) {
    char byte = 0;
    if (read(readFd, &byte, 1) == 1 && byte == BoxClosed) return true;
  }
  return false;
}

void ShowBoxUntilSignal(const char* caption, const char* text, Uint32 flags, int exitCodeOnSignal) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
    return;
  }
  WakeFd = fds[1];
  struct sigaction previous[std::size(EndSignals)];
  struct sigaction onSignal {};
  onSignal.sa_handler = OnEndSignal;
  sigemptyset(&onSignal.sa_mask);
  for (size_t i = 0; i < std::size(EndSignals); ++i) sigaction(EndSignals[i], &onSignal, &previous[i]);

  std::atomic<pid_t> boxTid{0};
  std::thread box([&] {
    boxTid = static_cast<pid_t>(syscall(SYS_gettid));
    // Without a display the box fails at once; the stderr line already told the user.
    SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
    ReportByte(BoxClosed);
  });
  char byte = 0;
  while (read(fds[0], &byte, 1) != 1 || (byte != BoxClosed && byte != Signalled)) {
  }
  bool closed = byte == BoxClosed;
  for (int round = 0; !closed && round < KillRounds; ++round) {
    KillChildrenOf(boxTid);
    closed = BoxClosedWithin(fds[0], KillRoundMs);
  }
  if (!closed) {
    // The box lives in this process: it ends with it, the thread still inside the library.
    ExitProgramImmediately(exitCodeOnSignal);
  }
  box.join();
  for (size_t i = 0; i < std::size(EndSignals); ++i) sigaction(EndSignals[i], &previous[i], nullptr);
  WakeFd = -1;
  close(fds[0]);
  close(fds[1]);
  if (byte == Signalled) ExitProgram(exitCodeOnSignal);
}

}  // namespace

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind,
                    int exitCodeOnSignal) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (Boxes.observer) Boxes.observer(caption, kind);
  if (!BoxesAllowed()) return;
  Uint32 flags = kind == MessageBoxKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  ShowBoxUntilSignal(caption.c_str(), text.c_str(), flags, exitCodeOnSignal);
}

void DisableMessageBoxes() { Boxes.disabled = true; }

void SetMessageBoxObserver(MessageBoxObserver observer) { Boxes.observer = observer; }
