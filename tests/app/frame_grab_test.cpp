/*
 * Draws a two-colour picture of 4 by 3 pixels offscreen, grabs it and writes it as a PNG, checking
 * the row order and the file's signature. The window has to exist before the first GL call and
 * stays open until the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frame_grab.h"
#include "platform/display.h"
#include "platform/gl.h"

namespace {

TEST(FrameGrab, RowsComeTopFirstAndThePngIsWritten) {
  SetDisplayOptions({DisplayBackend::Offscreen, false});
  CreateDisplayWindow(4, 3, 32, false, false);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear obeys the scissor box, so the second clear turns one row red and leaves the two above
  // it blue.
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
  // Row 2, the last of three: 2 * 4 pixels * 3 bytes = offset 24 of 36.
  const uint8_t* bottom = &image.rgb[2 * 4 * 3];
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[2], 255);
  EXPECT_EQ(bottom[0], 255);
  EXPECT_EQ(bottom[2], 0);

  std::filesystem::path file = std::filesystem::temp_directory_path() / "vantrelline_frame_grab_test.png";
  std::string error;
  ASSERT_TRUE(WriteFramePng(file.string(), image, error)) << error;
  std::ifstream in(file, std::ios::binary);
  // Prefilled with zeros, so a file shorter than 8 bytes fails the comparison.
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  std::filesystem::remove(file);

  std::string missing = "/nonexistent-dir/shot.png";
  EXPECT_FALSE(WriteFramePng(missing, image, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  CloseDisplayWindow();
}

}  // namespace
