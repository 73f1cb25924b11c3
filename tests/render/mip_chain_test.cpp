// The CPU mip chain against GLU's builder on the same pictures: every level's size and
// every texel must be equal, for the sizes the show uses (full-screen pictures 1024x768, the
// loading strip 512x116, square powers of two, RGB noise), for odd shapes that reach the
// one-pixel-wide and downscaling branches, and for pictures whose width or height is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/gl_test_context.h"
#include "render/mip_chain.h"

namespace {

struct ChainCase {
  int width;
  int height;
  int channels;
};

// A picture with every channel varying, the same for both builders.
std::vector<uint8_t> TestPicture(const ChainCase& c) {
  std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * c.channels);
  uint32_t seed = 12345;
  for (uint8_t& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<uint8_t>(seed >> 23);
  }
  return pixels;
}

TEST(MipChain, NearestPowerOfTwoRoundsFromThreeQuarters) {
  const int cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {5, 4}, {6, 8}, {116, 128}, {768, 1024}, {1024, 1024}, {1500, 1024}};
  for (const auto& [side, power] : cases) EXPECT_EQ(NearestPowerOfTwo(side), power) << side;
}

TEST(MipChain, EveryLevelEqualsGluBuilder) {
  static GlTestContext context(16, 16);
  ASSERT_TRUE(context.ok());
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  const ChainCase cases[] = {{1024, 768, 4}, {512, 116, 4}, {64, 64, 3}, {256, 256, 4}, {8, 2, 4},
                             {1, 8, 4},      {7, 5, 3},     {300, 37, 4}, {40, 90, 4}, {5, 3, 4},
                             // The width kept while the height grows or shrinks, and the reverse.
                             {64, 48, 3},    {256, 300, 4}, {128, 600, 3}, {300, 256, 4}};
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
    const std::vector<uint8_t> picture = TestPicture(c);
    const MipChain built = BuildMipChain(picture.data(), c.width, c.height, c.channels, maxSide);
    const std::vector<MipLevel>& chain = built.levels;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = c.channels == 4 ? GL_RGBA : GL_RGB;
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, c.channels, c.width, c.height, format, GL_UNSIGNED_BYTE, picture.data()), 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (size_t level = 0; level < chain.size(); ++level) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      GLint width = 0, height = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_HEIGHT, &height);
      ASSERT_EQ(chain[level].width, width);
      ASSERT_EQ(chain[level].height, height);
      std::vector<uint8_t> texels(static_cast<size_t>(width) * height * c.channels);
      glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format, GL_UNSIGNED_BYTE, texels.data());
      size_t differing = 0;
      for (size_t k = 0; k < texels.size(); ++k) differing += texels[k] != chain[level].pixels[k];
      EXPECT_EQ(differing, 0u);
    }
    GLint beyond = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(chain.size()), GL_TEXTURE_WIDTH, &beyond);
    EXPECT_EQ(beyond, 0) << "GLU made more levels";
    glDeleteTextures(1, &texture);
  }
}

}  // namespace
