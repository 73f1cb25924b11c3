/*
 * Tests the way from GL's frame to a PNG on disk. The first test draws a known picture in an
 * offscreen window, grabs it and writes it; the second needs no window and sends made-up pixels
 * through the writer and an independent decoder, stb_image. Between them they fix the image
 * layout: top row first, three bytes per pixel, no padding between rows.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stb_image.h>

#include "offline/frame_grab.h"
#include "platform/display.h"
#include "platform/gl.h"

namespace {

TEST(FrameGrab, RowsComeTopFirstAndThePngIsWritten) {
  // The backend has to be chosen before the window is created.
  SetDisplayOptions({DisplayBackend::Offscreen, false});
  CreateDisplayWindow(4, 3, 32, false, false);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear respects the scissor box, so the second clear turns one row red and leaves the rest
  // blue.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 1);  // GL's bottom row
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  FrameImage image;
  GrabFrame(image);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 3);
  ASSERT_EQ(image.rgb.size(), 4u * 3u * 3u);
  const uint8_t* top = &image.rgb[0];
  // The third row starts at byte 2 * 4 * 3 = 24.
  const uint8_t* bottom = &image.rgb[2 * 4 * 3];
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[2], 255);
  EXPECT_EQ(bottom[0], 255);
  EXPECT_EQ(bottom[2], 0);

  std::filesystem::path file = std::filesystem::temp_directory_path() / "vantrelline_frame_grab_test.png";
  std::string error;
  ASSERT_TRUE(WriteFramePng(file.string(), image, error)) << error;
  std::ifstream in(file, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  std::filesystem::remove(file);

  // A failed write must return false and name the path in the error text.
  std::string missing = "/nonexistent-dir/shot.png";
  EXPECT_FALSE(WriteFramePng(missing, image, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  CloseDisplayWindow();
}

// Odd sizes and values that change from pixel to pixel and row to row, so a fault in the
// row filter, the row length or the channel order shows after decoding.
TEST(FrameGrab, PngDecodesToTheSamePixels) {
  // Rows of 3, 21 and 483 bytes: none is a multiple of four, so row padding would show up.
  for (const auto& [width, height] : {std::pair{1, 1}, {7, 5}, {161, 3}}) {
    FrameImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The cast keeps the value modulo 256. The x * x * y term makes rows differ by more than a
        // constant.
        for (int c = 0; c < 3; ++c) image.rgb.push_back(static_cast<uint8_t>(x * 37 + y * 101 + c * 59 + x * x * y));
      }
    }
    std::filesystem::path file = std::filesystem::temp_directory_path() / "vantrelline_frame_grab_roundtrip.png";
    std::string error;
    ASSERT_TRUE(WriteFramePng(file.string(), image, error)) << error;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 3);
    // Removed before the assertion, so a failed decode leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // stb_image reports the file's own channel count here, even though three were requested.
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + image.rgb.size()), image.rgb) << width << "x" << height;
    stbi_image_free(pixels);
  }
}

}  // namespace
