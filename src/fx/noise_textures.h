// Thirty-two 64 x 64 dark grey noise textures (texel levels 0..62 of 255), the film grain
// over the frame overlay's corner box. Built once from 131072 draws of Random(63).
#pragma once

#include <cstdint>

#include "render/render.h"

constexpr int NoiseTextureCount = 32;
constexpr int NoiseTextureSide = 64;
constexpr int32_t NoiseLevelRange = 63;  // Random(63): grey levels 0..62

extern TextureHandle NoiseTextures[NoiseTextureCount];

// Fills one RGB image (NoiseTextureSide^2 texels, R = G = B) with the next draws.
void FillNoiseImage(uint8_t* rgb);

// Builds all 32 textures in order.
void BuildNoiseTextures();
