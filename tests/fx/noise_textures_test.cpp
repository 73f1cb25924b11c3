/*
 * Checks that a noise image takes one random draw per texel and that building the noise textures
 * uploads those images in draw order. Both tests share one global generator, so each resets it
 * before drawing, to get a repeatable sequence, and again at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/gl_test_context.h"
#include "fx/noise_textures.h"
#include "fx/random.h"

namespace {

constexpr size_t NoiseBytes = NoiseTextureSide * NoiseTextureSide * 3;

TEST(FillNoiseImage, DarkGreyFromOneDrawPerTexel) {
  ResetRandom();
  std::vector<uint8_t> rgb(NoiseBytes);
  FillNoiseImage(rgb.data());
  EXPECT_EQ(RandomGenerator.draws, static_cast<uint64_t>(NoiseTextureSide * NoiseTextureSide));
  EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 62);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    ASSERT_EQ(rgb[i], rgb[i + 1]);
    ASSERT_EQ(rgb[i], rgb[i + 2]);
  }
  ResetRandom();
}

TEST(BuildNoiseTextures, UploadsTheDrawsInOrderAndLeavesTheLastBound) {
  GlTestContext context(16, 16);
  ASSERT_TRUE(context.ok());

  // The images the generator should produce: texture 0 from the first 4096 draws, and so on.
  ResetRandom();
  std::vector<std::vector<uint8_t>> expected(NoiseTextureCount, std::vector<uint8_t>(NoiseBytes));
  for (auto& image : expected) FillNoiseImage(image.data());

  // Rewinds the sequence, so the textures are built from the same draws as the expected images;
  // without it they would continue after those draws and differ.
  ResetRandom();
  BuildNoiseTextures();
  EXPECT_EQ(RandomGenerator.draws, static_cast<uint64_t>(NoiseTextureCount) * NoiseTextureSide * NoiseTextureSide);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), NoiseTextures[NoiseTextureCount - 1]);

  // Packs rows without padding, so the read-back fills NoiseBytes exactly whatever the side.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> uploaded(NoiseBytes);
  for (int n : {0, 1, NoiseTextureCount - 1}) {
    glBindTexture(GL_TEXTURE_2D, NoiseTextures[n]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(uploaded, expected[static_cast<size_t>(n)]) << "noise texture " << n;
  }
  ResetRandom();
}

}  // namespace
