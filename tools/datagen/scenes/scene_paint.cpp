/*
 * Makes repeating noise from hashed lattice points, fills the colour under transparent pixels and
 * writes material pictures. TileFractal sums calls of TileNoise, which wraps its lattice
 * coordinates before hashing them. WritePlainPicture ends in WriteMaterialPicture, which picks the
 * encoder by extension. No state is kept between calls, so the same arguments give the same noise.
 */
#include "scene_paint.h"

#include <cmath>

#include "segments/data_set.h"

namespace {

uint32_t HashLattice(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x27D4EB2Du ^ static_cast<uint32_t>(x) * 0x165667B1u ^ static_cast<uint32_t>(y) * 0xD3A2646Cu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// The remainder of a negative number is negative in C++, hence the added period: with period 8, i
// = -1 gives -1, then 7. The period must not be zero.
int Wrap(int i, int period) { return ((i % period) + period) % period; }

}  // namespace

float TileNoise(float x, float y, int period, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  auto corner = [&](int dx, int dy) {
    // Dropping 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
    return (HashLattice(Wrap(ix + dx, period), Wrap(iy + dy, period), seed) >> 8) / 16777216.0f;
  };
  auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
  const float u = smooth(x - fx), v = smooth(y - fy);
  const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * u;
  const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * u;
  return top + (bottom - top) * v;
}

float TileFractal(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += TileNoise(x, y, period, seed + static_cast<uint32_t>(i)) * weight;
    total += weight;
    weight *= 0.5f;
    // The period doubles with the coordinates, so finer octaves still repeat over the same stretch
    // of the picture.
    x *= 2, y *= 2, period *= 2;
  }
  // Four octaves weigh 1.875 together; dividing by that keeps the sum in 0..1. At least one octave
  // is needed.
  return sum / total;
}

Colour Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

void BleedTransparentColour(Canvas& canvas) {
  constexpr float Covered = 0.02f;
  constexpr int Passes = 8;  // spreads far enough for the mipmap levels that are seen
  std::vector<uint8_t> known(canvas.alpha.size());
  for (size_t i = 0; i < known.size(); ++i) known[i] = canvas.alpha[i] > Covered;
  for (int pass = 0; pass < Passes; ++pass) {
    // New marks go into a copy, so a pass grows the colour by one pixel whatever the scan order.
    std::vector<uint8_t> nextKnown = known;
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const size_t i = static_cast<size_t>(y) * canvas.width + x;
        if (known[i]) continue;
        Colour sum;
        float weight = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= canvas.width || ny >= canvas.height) continue;
            const size_t n = static_cast<size_t>(ny) * canvas.width + nx;
            if (!known[n]) continue;
            sum = sum + canvas.colour[n];
            weight += 1;
          }
        if (weight > 0) {
          canvas.colour[i] = sum * (1.0f / weight);
          nextKnown[i] = 1;
        }
      }
    known = std::move(nextKnown);
  }
}

bool WriteMaterialPicture(const Canvas& canvas, const std::filesystem::path& out, const std::string& name,
                          std::string& error) {
  const std::filesystem::path file = out / PictureFolder / name;
  // The comparison is case-sensitive, and a name with another extension is written as JPEG, which
  // holds no alpha.
  if (file.extension() == ".tga") return WriteTga(canvas, file, error);
  return WriteJpeg(canvas, file, error);
}

bool WritePlainPicture(const std::filesystem::path& out, const std::string& name, std::string& error) {
  constexpr int Pixels = 8;
  Canvas canvas(Pixels, Pixels);
  FillCanvas(canvas, [](float, float) { return Colour{1, 1, 1}; });
  return WriteMaterialPicture(canvas, out, name, error);
}
