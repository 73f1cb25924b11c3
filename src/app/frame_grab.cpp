// Frame read-back and PNG output. GL hands rows bottom first; pictures store them top first.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "app/frame_grab.h"

#include <png.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/gl.h"

namespace {
constexpr int RgbBytes = 3;
// Run-length deflate after the "sub" row filter: measured on 100 frames of the terrain at
// 640x480, 8.9 ms a frame and 328 KB, against 64 ms and 279 KB at libpng's defaults
// (level 6, every filter) and 10.4 ms and 351 KB at level 1 with the "up" filter.
constexpr int PngCompressionLevel = Z_BEST_SPEED;
constexpr int PngCompressionStrategy = Z_RLE;
constexpr int PngRowFilter = PNG_FILTER_SUB;

// libpng reports errors by longjmp; only plain values live in this frame.
bool EncodePng(FILE* file, const FrameImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, PngCompressionLevel);
  png_set_compression_strategy(png, PngCompressionStrategy);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PngRowFilter);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  const size_t rowBytes = static_cast<size_t>(image.width) * RgbBytes;
  for (int32_t row = 0; row < image.height; ++row) {
    png_write_row(png, image.rgb.data() + row * rowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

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
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  const bool encoded = EncodePng(file, image);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !flushed || !closed) {
    error = "cannot write \"" + path + "\": " + (encoded ? std::strerror(writeError) : "PNG encoding failed");
    return false;
  }
  return true;
}
