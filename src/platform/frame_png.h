// Writing a frame as a PNG file (screenshots, capture, frame grabs).
// Each platform's frame_png.cpp also holds the one stb_image_write implementation of the
// program's libraries: any module may include <stb_image_write.h> and call stbi_write_*
// without defining it.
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

// False with the reason in `error` (naming the file) when the file cannot be written.
bool WriteFramePng(const std::string& path, const FrameImage& image, std::string& error);
