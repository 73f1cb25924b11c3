// The playback keys among SDL's key codes.
#pragma once

#include <cstdint>

// Called by the window's event pump for every key press (SDL's key code); keys that are not
// passed on are ignored.
void QueueKeyPress(int32_t keyCode, bool repeat);
