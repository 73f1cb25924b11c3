#include "fx/noise_textures.h"

#include "fx/random.h"

GLuint NoiseTextures[NoiseTextureCount];

namespace {
constexpr int NoiseTexelCount = NoiseTextureSide * NoiseTextureSide;
constexpr int RgbComponents = 3;

// One scratch image, refilled for every texture.
uint8_t NoiseImage[NoiseTexelCount * RgbComponents];
}  // namespace

void FillNoiseImage(uint8_t* rgb) {
  for (int texel = 0; texel < NoiseTexelCount; ++texel) {
    const auto grey = static_cast<uint8_t>(Random(NoiseLevelRange));
    rgb[texel * RgbComponents] = grey;
    rgb[texel * RgbComponents + 1] = grey;
    rgb[texel * RgbComponents + 2] = grey;
  }
}

void BuildNoiseTextures() {
  for (GLuint& name : NoiseTextures) {
    FillNoiseImage(NoiseImage);
    glGenTextures(1, &name);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, RgbComponents, NoiseTextureSide, NoiseTextureSide, GL_RGB, GL_UNSIGNED_BYTE,
                      NoiseImage);
  }
}
