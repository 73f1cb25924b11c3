// PNG output of grabbed frames in the page, through stb_image_write (libdeflate is not built
// for the browser). The page turns the files into data URLs.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "platform/frame_png.h"

#include <stb_image_write.h>

bool WriteFramePng(const std::string& path, const FrameImage& image, std::string& error) {
  if (stbi_write_png(path.c_str(), image.width, image.height, RgbBytes, image.rgb.data(), image.width * RgbBytes)) {
    return true;
  }
  error = "cannot write \"" + path + "\"";
  return false;
}
