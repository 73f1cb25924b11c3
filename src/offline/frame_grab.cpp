// Frame read-back. GL hands rows bottom first; pictures store them top first.
#include "offline/frame_grab.h"

#include <cstring>

#include "platform/display.h"
#include "render/render.h"

void GrabFrameRegion(int32_t width, int32_t height, FrameImage& image) {
  image.width = width;
  image.height = height;
  const size_t rowBytes = static_cast<size_t>(width) * RgbBytes;
  image.rgb.resize(rowBytes * height);  // a reused image keeps its buffer
  ReadFramePixels(width, height, image.rgb.data());
  // Turned upside down in place through one row of scratch, so a capture allocates
  // nothing per frame.
  thread_local std::vector<uint8_t> spareRow;
  spareRow.resize(rowBytes);
  for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* upper = image.rgb.data() + top * rowBytes;
    uint8_t* lower = image.rgb.data() + bottom * rowBytes;
    std::memcpy(spareRow.data(), upper, rowBytes);
    std::memcpy(upper, lower, rowBytes);
    std::memcpy(lower, spareRow.data(), rowBytes);
  }
}

void GrabFrame(FrameImage& image) {
  SelectPictureForReading();
  GrabFrameRegion(DisplayWidth(), DisplayHeight(), image);
}
