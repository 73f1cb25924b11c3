// Units: lengths in the drawing are fractions of the icon's side, turned into pixels by
// `side`; strokes have a floor in pixels so the 48-pixel icon keeps them visible.
#include "app_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float Pi = static_cast<float>(M_PI);
constexpr float TileMargin = 0.04f, TileCorner = 0.2f;
constexpr float MinStrokePixels = 1.6f;
// Below this side only the two outer rings fit apart from each other.
constexpr int ThreeRingSide = 128;

// A rounded square filling [margin, 1 - margin] of the side.
std::vector<Point> TileOutline(float side) {
  constexpr int CornerSteps = 16;
  const float low = TileMargin * side, high = (1.0f - TileMargin) * side, r = TileCorner * side;
  const Point centres[4] = {{high - r, low + r}, {high - r, high - r}, {low + r, high - r}, {low + r, low + r}};
  std::vector<Point> points;
  for (int corner = 0; corner < 4; ++corner)
    for (int k = 0; k <= CornerSteps; ++k) {
      const float angle = -Pi / 2 + corner * Pi / 2 + Pi / 2 * k / CornerSteps;
      points.push_back({centres[corner].x + r * std::cos(angle), centres[corner].y + r * std::sin(angle)});
    }
  return points;
}

// Light may not spill over the tile's edge onto the transparent corners.
void ClipToTile(Mask& mask, const Mask& tile) {
  for (size_t i = 0; i < mask.cover.size(); ++i) mask.cover[i] *= tile.cover[i];
}

}  // namespace

Canvas MakeAppIcon(int side) {
  const float s = static_cast<float>(side);
  const Point centre{s / 2, s / 2};
  auto stroke = [s](float fraction) { return std::max(MinStrokePixels, fraction * s); };
  Canvas canvas(side, side);

  Mask tile(side, side);
  DrawPolygon(tile, TileOutline(s));
  // Night blue at the top fading to black, opaque inside the tile.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const size_t i = static_cast<size_t>(y) * side + x;
      canvas.colour[i] = MixColour({0.06f, 0.08f, 0.18f}, {0.01f, 0.01f, 0.03f}, (y + 0.5f) / s);
      canvas.alpha[i] = tile.cover[i];
    }

  // The logo's broken rings: ring i has 3 + i arcs, each turned by 0.7 rad from the last ring.
  const int ringCount = side >= ThreeRingSide ? 3 : 2;
  Mask rings(side, side);
  for (int i = 0; i < ringCount; ++i) {
    const float radius = (0.39f - i * 0.075f) * s;
    const int arcs = 3 + i;
    constexpr float GapRadians = 0.4f;
    constexpr int ArcSteps = 40;
    for (int arc = 0; arc < arcs; ++arc) {
      const float start = 2 * Pi * arc / arcs + i * 0.7f;
      std::vector<Point> points;
      for (int k = 0; k <= ArcSteps; ++k) {
        const float angle = start + (2 * Pi / arcs - GapRadians) * k / ArcSteps;
        points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
      }
      DrawPolyline(rings, points, stroke(0.03f - i * 0.006f));
    }
  }
  Mask ringGlow = rings;
  BlurMask(ringGlow, std::max(1, side / 40));
  ScaleMask(ringGlow, 1.6f);
  ClipToTile(ringGlow, tile);
  AddMask(canvas, ringGlow, {0.5f, 0.22f, 0.05f});
  PaintMask(canvas, rings, {1.0f, 0.75f, 0.35f});

  // The four-pointed star with its white core.
  const float starOuter = 0.25f * s, starInner = 0.055f * s;
  std::vector<Point> starPoints;
  for (int k = 0; k < 8; ++k) {
    const float angle = Pi * k / 4 - Pi / 2;
    const float radius = k % 2 == 0 ? starOuter : starInner;
    starPoints.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
  }
  Mask star(side, side);
  DrawPolygon(star, starPoints);
  Mask starGlow = star;
  BlurMask(starGlow, std::max(1, side / 18));
  ClipToTile(starGlow, tile);
  AddMask(canvas, starGlow, {0.9f, 0.45f, 0.1f});
  PaintMaskShaded(canvas, star, [centre, starOuter](float x, float y) {
    const float d = std::hypot(x - centre.x, y - centre.y) / starOuter;
    return MixColour({1.0f, 1.0f, 0.95f}, {1.0f, 0.6f, 0.15f}, std::min(1.0f, d * 1.3f));
  });
  Mask core(side, side);
  DrawDisc(core, centre, stroke(0.03f));
  AddMask(canvas, core, {1, 1, 1});
  return canvas;
}

int GenerateAppIcons(const std::filesystem::path& out) {
  for (int side : AppIconSizes) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::filesystem::path folder = out / "hicolor" / size / "apps";
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created) {
      std::fprintf(stderr, "vantrelline-icons: %s: cannot create the folder: %s\n", folder.c_str(),
                   created.message().c_str());
      return 1;
    }
    std::string error;
    if (!WritePng(MakeAppIcon(side), folder / "vantrelline.png", error)) {
      std::fprintf(stderr, "vantrelline-icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
