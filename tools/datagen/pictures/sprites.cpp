// The particle sprites: bubble, smoke puff and lens flare. The player draws a sprite as a
// diamond: texture corner (0, 0) at the left tip, (1, 0) at the bottom, (1, 1) at the right
// and (0, 1) at the top. Each sprite is therefore designed in screen axes (a to the right,
// b upwards, in units of the diamond's half-diagonal) and mapped back to texels, so round
// shapes stay round and highlights sit where the viewer expects them.
// Sprites are added to the scene (ONE, ONE): black is invisible, edges fade to black.
#include <cmath>

#include "pictures_internal.h"

namespace {

constexpr float EdgeFadeWidth = 0.08f;  // texture units over which every sprite fades out

float SmoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float Gauss(float x, float width) { return std::exp(-(x * x) / (width * width)); }

// Fills a sprite from look(a, b) -> Colour in screen axes; the texture edges fade to black.
template <typename Look>
Canvas ShadeSprite(Look look) {
  Canvas canvas(SpriteSide, SpriteSide);
  FillCanvas(canvas, [&](float x, float y) {
    const float s = x / SpriteSide, t = y / SpriteSide;
    const float edge = std::min({s, 1.0f - s, t, 1.0f - t});
    return look(s + t - 1.0f, t - s) * SmoothStep(0.0f, EdgeFadeWidth, edge);
  });
  AlphaFromBrightness(canvas);
  return canvas;
}

}  // namespace

Canvas MakeBubbleSprite() {
  constexpr float Radius = 0.6f;
  return ShadeSprite([](float a, float b) {
    const float r = std::hypot(a, b);
    const float inside = 1.0f - SmoothStep(Radius - 0.01f, Radius + 0.02f, r);
    // A thin bright rim, a faint body that brightens towards the rim (glass seen edge-on),
    // a sharp highlight at the upper left and a weak reflection at the lower right.
    const float rim = Gauss(r - Radius + 0.015f, 0.025f);
    const float body = inside * (0.05f + 0.3f * std::pow(std::min(r / Radius, 1.0f), 4.0f));
    const float highlight = Gauss(std::hypot((a + 0.24f) * 0.8f, (b - 0.27f) * 1.3f), 0.09f);
    const float reflection = 0.35f * Gauss(std::hypot(a - 0.3f, b + 0.28f), 0.07f) * inside;
    const Colour tint{0.75f, 0.9f, 1.0f};
    return tint * (0.85f * rim + body + reflection) + Colour{1, 1, 1} * (0.95f * highlight);
  });
}

Canvas MakeSmokeSprite() {
  struct Blob {
    float a, b, radius;
  };
  constexpr Blob Blobs[] = {{0, 0, 0.34f}, {-0.18f, 0.1f, 0.24f}, {0.2f, 0.12f, 0.22f},
                            {0.05f, -0.2f, 0.24f}, {-0.12f, -0.16f, 0.2f}, {0.16f, -0.08f, 0.2f}};
  constexpr uint32_t NoiseSeed = 71;
  return ShadeSprite([&](float a, float b) {
    float density = 0;
    for (const Blob& blob : Blobs) density += Gauss(std::hypot(a - blob.a, b - blob.b), blob.radius);
    const float r = std::hypot(a, b);
    // Billows: fractal noise carves the soft body; the outer rim stays clear of the edges.
    const float billow = 0.45f + 0.75f * FractalNoise(a * 5.0f + 9.0f, b * 5.0f + 3.0f, 5, NoiseSeed);
    const float fade = 1.0f - SmoothStep(0.45f, 0.68f, r);
    const float grey = std::min(0.9f, 0.45f * density * billow * fade);
    return Colour{grey, grey * 0.98f, grey * 0.95f};
  });
}

Canvas MakeLensSprite() {
  return ShadeSprite([](float a, float b) {
    const float r = std::hypot(a, b);
    const float core = Gauss(r, 0.06f) + 0.55f * std::exp(-r / 0.11f);
    // Long streaks along the screen axes, shorter ones on the diagonals.
    const float streaks = 0.55f * (Gauss(b, 0.012f + 0.02f * std::fabs(a)) * std::pow(1.0f - std::min(std::fabs(a), 1.0f), 2.5f) +
                                   Gauss(a, 0.012f + 0.02f * std::fabs(b)) * std::pow(1.0f - std::min(std::fabs(b), 1.0f), 2.5f));
    const float d1 = (a + b) * 0.70710678f, d2 = (a - b) * 0.70710678f;
    const float diagonals = 0.2f * (Gauss(d1, 0.01f) + Gauss(d2, 0.01f)) * std::max(0.0f, 1.0f - r / 0.45f);
    // A faint halo whose red sits slightly outside its blue, as in a real lens.
    const Colour halo{0.18f * Gauss(r - 0.44f, 0.03f), 0.16f * Gauss(r - 0.43f, 0.03f), 0.2f * Gauss(r - 0.42f, 0.03f)};
    const float white = std::min(1.0f, core + streaks + diagonals);
    return Colour{white, white, white} + halo;
  });
}
