// Notice of a lost connection to the X display server (it was stopped, or it crashed). Xlib
// would end the process itself on the next call that fails, and a GL driver waiting for the
// server may never return; this lets the program end its own way within a second.
#pragma once

struct SDL_Window;

// Watches the X11 connection of `window` (nothing on other video drivers). When it breaks,
// `onLost` runs once and must end the process: on the main thread when one of its display
// calls fails, or on the watcher's own thread when the main thread stays stuck in a call
// that waits for the lost server.
void WatchDisplayConnection(SDL_Window* window, void (*onLost)());

// Called before the program closes the connection itself: the watcher then takes the closed
// socket for what it is and stays quiet.
void StopWatchingDisplayConnection();
