// Reading back the drawn frame and writing it as a PNG (screenshots, capture).
// Also the home of the one stb_image_write implementation of the core library: any
// module may include <stb_image_write.h> and call stbi_write_* without defining it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int RgbBytes = 3;  // bytes per pixel of a FrameImage

struct FrameImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // RgbBytes per pixel, top row first
};

// Reads the back buffer (the frame not yet swapped) of the display's size into `image`.
void GrabFrame(FrameImage& image);
// Reads `width` x `height` pixels from the lower-left corner of the current read buffer.
void GrabFrameRegion(int32_t width, int32_t height, FrameImage& image);
// False with the reason in `error` (naming the file) when the file cannot be written.
bool WriteFramePng(const std::string& path, const FrameImage& image, std::string& error);
