// The landscape's ground tiles, water and shadow layer, and the daylight baked into them.
#include <algorithm>
#include <cmath>
#include <string>

#include "scene_paint.h"
#include "terrain_parts.h"

// The light depends on the normal alone, which must have unit length. An upright normal gets the
// full sky term, giving 0.38, 0.43, 0.56 before any sun: shade is bluish, and the sun part warms
// it. Cast shadows are not included; AddShadowLayer adds them.
Colour Daylight(Vec3, Vec3 normal) {
  const float sun = std::max(0.0f, Dot(normal, SunDirection));
  const float sky = 0.5f + 0.5f * normal.z;
  return {0.24f + 0.14f * sky + 0.8f * sun, 0.26f + 0.17f * sky + 0.72f * sun, 0.32f + 0.24f * sky + 0.56f * sun};
}

namespace {

// Colour of the bare ground at a point: grass, rock on steep slopes, sand at the water.
Colour GroundColour(const TerrainShape& shape, float x, float y) {
  const float h = shape.SurfaceHeight(x, y);
  const Vec3 n = shape.SurfaceNormal(x, y);
  // Noise is sampled at ground positions, not tile pixels, so the patterns run on across tile
  // borders.
  const float fine = FractalNoise(x * 0.35f, y * 0.35f, 3, 21);
  const float patch = FractalNoise(x * 0.012f, y * 0.012f, 4, 22);
  const float detail = FractalNoise(x * 0.08f, y * 0.08f, 3, 23);
  Colour grass = MixColour(Rgb(78, 112, 44), Rgb(120, 134, 58), SmoothStep(0.35f, 0.7f, patch));
  grass = MixColour(grass, Rgb(56, 84, 36), SmoothStep(0.55f, 0.8f, detail) * 0.6f);
  grass = grass * (0.85f + 0.3f * fine);
  // Rock: uneven layers, broken up by noise so they do not read as stripes.
  const float layers = 0.5f + 0.5f * std::sin(h * 0.18f + 9 * detail + 4 * patch);
  // Adding the height to the noise coordinate keeps the cracks from stretching down steep faces.
  const float cracks = FractalNoise(x * 0.15f, y * 0.15f + h * 0.3f, 3, 24);
  Colour rock = MixColour(Rgb(108, 100, 90), Rgb(150, 142, 128), 0.45f * layers + 0.55f * cracks);
  rock = rock * (0.78f + 0.4f * fine);
  Colour sand = MixColour(Rgb(186, 170, 128), Rgb(160, 146, 108), detail) * (0.92f + 0.16f * fine);
  const Colour mud = Rgb(92, 96, 70) * (0.9f + 0.2f * fine);

  // 1 - n.z is 0 on level ground and about 0.29 on a 45 degree slope, close to the rock end of the
  // ramp. The noise shifts the threshold so that the border is ragged.
  const float steep = SmoothStep(0.18f, 0.32f, (1.0f - n.z) + 0.12f * (detail - 0.5f));
  const float shore = 1.0f - SmoothStep(6.0f, 16.0f, h + 8.0f * (patch - 0.5f));
  Colour ground = MixColour(grass, rock, steep);
  // Later mixes cover earlier ones: sand hides rock at the shore, and mud then hides both under
  // water.
  ground = MixColour(ground, sand, shore);
  // The edges run from high to low, so mud grows with depth: at h = -8 the ramp is at (-8 + 2) /
  // (-14 + 2), halfway.
  return MixColour(ground, mud, SmoothStep(-2.0f, -14.0f, h));
}

// Texel i of n across a span of the ground lies at low + i / (n - 1) of it, and texture
// coordinates stop half a texel inside: neighbouring pictures then meet without a seam.
float TexelPosition(float low, float span, float pixelCentre, int pixels) {
  // With 256 pixels, centre 0.5 gives low and centre 255.5 gives low + span. A negative span walks
  // the ground backwards.
  return low + span * (pixelCentre - 0.5f) / (pixels - 1);
}

// Counterpart of TexelPosition: the point at this fraction was painted at pixel centre 0.5 +
// fraction * (pixels - 1). Change both together, or the picture slides over the ground.
float EdgeTexCoord(float fraction, int pixels) { return (0.5f + fraction * (pixels - 1)) / pixels; }

}  // namespace

// Returns the share of four rays that reach the sun: 0, 0.25, 0.5, 0.75 or 1. The two low bits of
// the sample number choose the corner of a small square round the point.
float SunReach(const TerrainShape& shape, float x, float y) {
  constexpr float Step = 8.0f;
  constexpr float Jitter = 1.6f;
  int lit = 0;
  for (int sample = 0; sample < 4; ++sample) {
    Vec3 p{x + Jitter * ((sample & 1) ? 1 : -1), y + Jitter * ((sample & 2) ? 1 : -1), 0};
    // Starting 1 unit above the ground keeps a ray from being blocked by the surface it leaves.
    p.z = shape.SurfaceHeight(p.x, p.y) + 1.0f;
    bool blocked = false;
    // Above the highest point nothing can block the ray any more, and a ray that leaves the
    // terrain square unblocked counts as lit.
    while (!blocked && p.z < shape.HighestPoint() && std::fabs(p.x) < TerrainHalf && std::fabs(p.y) < TerrainHalf) {
      p = p + SunDirection * Step;
      blocked = shape.SurfaceHeight(p.x, p.y) > p.z;
    }
    lit += blocked ? 0 : 1;
  }
  return lit / 4.0f;
}

bool AddGround(Scene& scene, const TerrainShape& shape, const std::filesystem::path& out, std::string& error) {
  // TerrainCells has to be a multiple of GroundTiles; a remainder would be cut off here and the
  // tiles would no longer cover the ground.
  const int cellsPerTile = TerrainCells / GroundTiles;
  const float tileSpan = TerrainSpan / GroundTiles;
  for (int ty = 0; ty < GroundTiles; ++ty)
    for (int tx = 0; tx < GroundTiles; ++tx) {
      const std::string picture = "terep_fold" + std::to_string(ty * GroundTiles + tx) + ".jpg";
      const float x0 = -TerrainHalf + tx * tileSpan, y0 = -TerrainHalf + ty * tileSpan;
      Canvas canvas(GroundTilePixels, GroundTilePixels);
      FillCanvas(canvas, [&](float px, float py) {
        // Picture rows run down while y runs up, so the first row takes the tile's far edge and
        // the span is negative.
        return GroundColour(shape, TexelPosition(x0, tileSpan, px, GroundTilePixels),
                            TexelPosition(y0 + tileSpan, -tileSpan, py, GroundTilePixels));
      });
      // On failure the scene keeps the materials and objects of the tiles already added.
      if (!WriteMaterialPicture(canvas, out, picture, error)) return false;
      const int material = AddMaterial(scene, {"ground" + std::to_string(ty * GroundTiles + tx), picture});
      MeshBuilder mesh("ground" + std::to_string(ty * GroundTiles + tx), material, Daylight);
      shape.AddSurface(mesh, tx * cellsPerTile, ty * cellsPerTile, cellsPerTile, [&](Vec3 p) {
        return std::pair{EdgeTexCoord((p.x - x0) / tileSpan, GroundTilePixels),
                         EdgeTexCoord((p.y - y0) / tileSpan, GroundTilePixels)};
      });
      AddObject(scene, mesh);
    }
  return true;
}

bool AddWater(Scene& scene, const std::filesystem::path& out, std::string& error) {
  Canvas canvas(256, 256);
  FillCanvas(canvas, [](float px, float py) {
    const float x = px / 256 * 8, y = py / 256 * 8;
    const float ripple = TileFractal(x, y * 2.5f, 8, 4, 31);
    // Six whole waves fit the picture's height, and the noise that bends them repeats after the
    // same 8 cells.
    const float wave = 0.5f + 0.5f * std::sin(6.2831853f * (py / 256 * 6 + 0.4f * TileNoise(x, y, 8, 32)));
    return MixColour(Rgb(52, 88, 112), Rgb(120, 158, 176), 0.55f * ripple + 0.35f * wave);
  });
  if (!WriteMaterialPicture(canvas, out, "terep_viz.jpg", error)) return false;
  const int material = AddMaterial(scene, {"water", "terep_viz.jpg", 14.0f, 14.0f});
  // Brighter towards the sun, where the water mirrors the bright part of the sky.
  MeshBuilder mesh("water", material, [](Vec3 p, Vec3) {
    // The dot product measures how far a vertex lies towards the sun; brightness climbs from 0.82
    // to 1 with it.
    const float k = 0.82f + 0.18f * SmoothStep(-TerrainHalf, TerrainHalf, Dot(p, SunDirection));
    return Colour{k, k, k};
  });
  const float e = TerrainHalf;
  mesh.AddQuadGrid({-e, -e, WaterLevel}, {e, -e, WaterLevel}, {e, e, WaterLevel}, {-e, e, WaterLevel}, WaterCells,
                   WaterCells, 0, 0, 1, 1);
  AddObject(scene, mesh);
  return true;
}

bool AddShadowLayer(Scene& scene, const TerrainShape& shape, const std::filesystem::path& out, std::string& error) {
  Canvas canvas(ShadowPixels, ShadowPixels);
  FillCanvas(canvas, [&](float px, float py) {
    const float x = TexelPosition(-TerrainHalf, TerrainSpan, px, ShadowPixels);
    const float y = TexelPosition(TerrainHalf, -TerrainSpan, py, ShadowPixels);
    // Only cast shadows: slopes turned from the sun are already dark in the vertex colours.
    const float facing = SmoothStep(0.0f, 0.35f, Dot(shape.SurfaceNormal(x, y), SunDirection));
    // Two blocked rays of four on ground fully facing the sun give a strength of 0.5, which ends
    // as alpha 0.25 if its neighbours match.
    return Colour{(1.0f - SunReach(shape, x, y)) * facing, 0, 0};  // shadow strength, turned into alpha below
  });
  // The blur needs its own target, since it must read neighbours that are not yet blurred.
  Canvas shadow(ShadowPixels, ShadowPixels);
  // Blur the strength a little for a penumbra; the colour is a cool dark blue.
  for (int y = 0; y < ShadowPixels; ++y)
    for (int x = 0; x < ShadowPixels; ++x) {
      float sum = 0;
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Clamping repeats the border pixels, so the count is 9 at the edges too.
          const int nx = std::clamp(x + dx, 0, ShadowPixels - 1), ny = std::clamp(y + dy, 0, ShadowPixels - 1);
          sum += canvas.colour[static_cast<size_t>(ny) * ShadowPixels + nx].r;
          ++count;
        }
      const size_t i = static_cast<size_t>(y) * ShadowPixels + x;
      // The colour is the same in every pixel and only alpha varies, so filtering cannot bring in
      // another tint.
      shadow.colour[i] = Rgb(14, 20, 44);
      // Alpha stops at 0.5, so the ground still shows through the deepest shadow.
      shadow.alpha[i] = 0.5f * sum / count;
    }
  if (!WriteMaterialPicture(shadow, out, "terep_arnyek.tga", error)) return false;
  const int material = AddMaterial(scene, {"shadow", "terep_arnyek.tga"});
  MeshBuilder mesh("ground_shadow", material, [](Vec3, Vec3) { return Colour{1, 1, 1}; });
  // One mesh and one picture span the whole terrain here, so the fractions are taken over
  // TerrainSpan instead of a tile.
  shape.AddSurface(mesh, 0, 0, TerrainCells, [](Vec3 p) {
    return std::pair{EdgeTexCoord((p.x + TerrainHalf) / TerrainSpan, ShadowPixels),
                     EdgeTexCoord((p.y + TerrainHalf) / TerrainSpan, ShadowPixels)};
  });
  mesh.DropColours();
  AddObject(scene, mesh);
  return true;
}
