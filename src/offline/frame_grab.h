// Reading back the drawn frame (screenshots, capture); platform/frame_png.h writes it as a PNG.
#pragma once

#include <cstdint>

#include "platform/frame_png.h"

// Reads the back buffer (the frame not yet swapped) of the display's size into `image`.
void GrabFrame(FrameImage& image);
// Reads `width` x `height` pixels from the lower-left corner of the current read buffer.
void GrabFrameRegion(int32_t width, int32_t height, FrameImage& image);
