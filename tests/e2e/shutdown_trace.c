/* Preloaded into the player by the ends suite: records, in the order they happen, the SDL
 * calls that stop the sound and take the display down, one word a line, appended to the
 * file named by VANTRELLINE_SHUTDOWN_TRACE_FILE, then passes each call on unchanged.
 *   sound   the audio device closes (directly, through the mixer, or with its subsystem)
 *   mode    a full-screen window goes back to windowed: the desktop's mode is given back
 *   window  the window is destroyed
 *   video   the video subsystem stops
 * Only plain system calls are made here, so the record is written even from an exit hook. */
#define _GNU_SOURCE
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void Record(const char* word) {
  const char* path = getenv("VANTRELLINE_SHUTDOWN_TRACE_FILE");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t length = strlen(word);
  char line[16];
  memcpy(line, word, length);
  line[length] = '\n';
  if (write(fd, line, length + 1) < 0) {
    /* nothing to do: a missing line fails the test that reads the record */
  }
  close(fd);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

void SDL_CloseAudioDevice(SDL_AudioDeviceID device) {
  Record("sound");
  NEXT(SDL_CloseAudioDevice)(device);
}

void SDL_CloseAudio(void) {
  Record("sound");
  NEXT(SDL_CloseAudio)();
}

void SDL_QuitSubSystem(Uint32 flags) {
  if (flags & SDL_INIT_AUDIO) Record("sound");
  if (flags & SDL_INIT_VIDEO) Record("video");
  NEXT(SDL_QuitSubSystem)(flags);
}

int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  if (flags == 0 && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) Record("mode");
  return NEXT(SDL_SetWindowFullscreen)(window, flags);
}

void SDL_DestroyWindow(SDL_Window* window) {
  Record("window");
  NEXT(SDL_DestroyWindow)(window);
}
