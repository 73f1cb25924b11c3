/*
 * Draws random grey texels into the scratch image and uploads it once per texture, storing each
 * handle in NoiseTextures.
 */
#include "fx/noise_textures.h"

#include "fx/random.h"

TextureHandle NoiseTextures[NoiseTextureCount];

namespace {
constexpr int NoiseTexelCount = NoiseTextureSide * NoiseTextureSide;
constexpr int RgbComponents = 3;

// One scratch image, refilled for every texture.
uint8_t NoiseImage[NoiseTexelCount * RgbComponents];
}  // namespace

void FillNoiseImage(uint8_t* rgb) {
  for (int texel = 0; texel < NoiseTexelCount; ++texel) {
    // One draw serves all three channels; a draw per channel would tint the texel and shift every
    // later result of the shared sequence.
    const auto grey = static_cast<uint8_t>(Random(NoiseLevelRange));
    rgb[texel * RgbComponents] = grey;
    rgb[texel * RgbComponents + 1] = grey;
    rgb[texel * RgbComponents + 2] = grey;
  }
}

void BuildNoiseTextures() {
  for (TextureHandle& name : NoiseTextures) {
    FillNoiseImage(NoiseImage);
    name = CreateTexture(NoiseImage, NoiseTextureSide, NoiseTextureSide, RgbComponents);
  }
}
