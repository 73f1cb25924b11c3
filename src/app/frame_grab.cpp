// Frame read-back and PNG output. GL hands rows bottom first; pictures store them top first.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "app/frame_grab.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/gl.h"

namespace {
constexpr int RgbBytes = 3;
}

void GrabFrameRegion(int32_t width, int32_t height, FrameImage& image) {
  image.width = width;
  image.height = height;
  size_t rowBytes = static_cast<size_t>(width) * RgbBytes;
  std::vector<uint8_t> bottomUp(rowBytes * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  image.rgb.resize(bottomUp.size());
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(&image.rgb[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
  }
}

void GrabFrame(FrameImage& image) {
  SelectPictureForReading();
  GrabFrameRegion(DisplayWidth(), DisplayHeight(), image);
}

bool WriteFramePng(const std::string& path, const FrameImage& image, std::string& error) {
  // stb_image_write reports no reason; probe the file first so the message can name one.
  FILE* probe = std::fopen(path.c_str(), "wb");
  if (!probe) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  std::fclose(probe);
  int stride = image.width * RgbBytes;
  if (!stbi_write_png(path.c_str(), image.width, image.height, RgbBytes, image.rgb.data(), stride)) {
    error = "cannot write \"" + path + "\": PNG encoding failed";
    return false;
  }
  return true;
}
