// The mip chain of a texture, built on the CPU exactly as the classic GLU builder does it,
// so every drawing path samples the same texels the show has always sampled: sides that
// are not powers of two go to the nearest power (768 -> 1024, 116 -> 128) through an
// area-weighted box filter, then each level is the 2x2 average (rounded) of the one before;
// a level one pixel wide or high averages pairs (truncated).
//
// Units: sides in pixels; pixel blocks of `channels` 8-bit channels, rows packed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct MipLevel {
  int width = 0;
  int height = 0;
  const uint8_t* pixels = nullptr;  // width * height * channels bytes
};

// The levels from the first (at most maxSide per side) down to 1 x 1, all in one block of
// memory. A picture that is already its own first level is not copied: level 0 then points
// at the caller's pixels, which must outlive the chain.
struct MipChain {
  std::vector<MipLevel> levels;
  std::unique_ptr<uint8_t[]> storage;
};

// The power of two nearest to `side` (> 0), rounding up from three quarters of the way:
// 1 -> 1, 3 -> 4, 5 -> 4, 6 -> 8, 768 -> 1024.
int NearestPowerOfTwo(int side);

// `channels` is 1 to 4.
MipChain BuildMipChain(const uint8_t* pixels, int width, int height, int channels, int maxSide);
