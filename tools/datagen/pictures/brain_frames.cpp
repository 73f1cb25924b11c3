// The turning brain of the corner box: 30 frames of one full turn about the vertical axis.
// The player blends these as dst * src + src * (1 - src): dark ink darkens the scene and the
// light ground lets it through, so the drawing is dark lines on a pale, slightly cyan ground,
// like a medical monitor.
//
// Each frame is ray cast at SuperSample times the size (orthographic, object units: the brain
// is about 1.2 long, x to the front, y to the left, z up) and averaged down for smooth lines.
#include <array>
#include <cmath>
#include <cstdio>

#include "pictures_internal.h"

namespace {

constexpr int SuperSample = 3;
constexpr int Side = BrainSide * SuperSample;
constexpr float PixelsPerUnit = 0.55f * Side;   // the brain fills about 2/3 of the box
constexpr float CentreX = Side * 0.5f, CentreY = Side * 0.44f;
constexpr int NoLevel = -1000;
constexpr float Pitch = 0.32f;                   // radians the camera looks down on the brain

struct Vec {
  float x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalised(Vec a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

enum class Part { None, Cortex, Cerebellum, Stem };

struct Lobe {
  Vec centre, radii;
  Part part;
};

// Two hemispheres (the gap between them is the midline fissure), temporal lobes, the
// cerebellum at the back and the stem below it.
constexpr Lobe Lobes[] = {
    {{0.0f, 0.235f, 0.06f}, {0.62f, 0.24f, 0.42f}, Part::Cortex},
    {{0.0f, -0.235f, 0.06f}, {0.62f, 0.24f, 0.42f}, Part::Cortex},
    {{0.08f, 0.27f, -0.16f}, {0.38f, 0.19f, 0.22f}, Part::Cortex},
    {{0.08f, -0.27f, -0.16f}, {0.38f, 0.19f, 0.22f}, Part::Cortex},
    {{-0.4f, 0.0f, -0.27f}, {0.22f, 0.34f, 0.15f}, Part::Cerebellum},
    {{-0.18f, 0.0f, -0.46f}, {0.09f, 0.09f, 0.26f}, Part::Stem},
};

struct Hit {
  Part part = Part::None;
  float depth = 1e9f;
  Vec point{}, normal{};
};

// Nearest intersection of the ray origin + t * direction with the lobes.
Hit CastRay(Vec origin, Vec direction) {
  Hit hit;
  for (const Lobe& lobe : Lobes) {
    const Vec o = origin - lobe.centre;
    const Vec os{o.x / lobe.radii.x, o.y / lobe.radii.y, o.z / lobe.radii.z};
    const Vec ds{direction.x / lobe.radii.x, direction.y / lobe.radii.y, direction.z / lobe.radii.z};
    const float a = Dot(ds, ds), b = Dot(os, ds), c = Dot(os, os) - 1.0f;
    const float discriminant = b * b - a * c;
    if (discriminant < 0) continue;
    const float t = (-b - std::sqrt(discriminant)) / a;
    if (t >= hit.depth) continue;
    const Vec p = origin + direction * t;
    const Vec q = p - lobe.centre;
    hit = {lobe.part, t, p,
           Normalised({q.x / (lobe.radii.x * lobe.radii.x), q.y / (lobe.radii.y * lobe.radii.y),
                       q.z / (lobe.radii.z * lobe.radii.z)})};
  }
  return hit;
}

uint32_t Hash3(int x, int y, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               static_cast<uint32_t>(z) * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

float ValueNoise3(Vec p) {
  const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
  const float u = smooth(p.x - fx), v = smooth(p.y - fy), w = smooth(p.z - fz);
  auto corner = [&](int dx, int dy, int dz) { return (Hash3(ix + dx, iy + dy, iz + dz) >> 8) / 16777216.0f; };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  return lerp(lerp(lerp(corner(0, 0, 0), corner(1, 0, 0), u), lerp(corner(0, 1, 0), corner(1, 1, 0), u), v),
              lerp(lerp(corner(0, 0, 1), corner(1, 0, 1), u), lerp(corner(0, 1, 1), corner(1, 1, 1), u), v), w);
}

// Which band of the fold pattern a surface point lies in; lines are drawn where the band
// changes between neighbouring pixels, so they keep one width on screen.
int FoldLevel(const Hit& hit) {
  if (hit.part == Part::Cortex) {
    // Contours of a smooth 3D noise meander like the folds of the cortex.
    const Vec p = hit.point * 5.0f;
    const float field = ValueNoise3(p) * 0.65f + ValueNoise3(p * 2.1f + Vec{7, 3, 1}) * 0.35f;
    return static_cast<int>(std::floor(field * 7.0f));
  }
  if (hit.part == Part::Cerebellum) return static_cast<int>(std::floor(hit.point.z * 24.0f + hit.point.x * 3.0f));
  return NoLevel;
}

}  // namespace

Canvas MakeBrainFrame(TextRenderer& text, int frame) {
  const float turn = 2.0f * static_cast<float>(M_PI) * frame / BrainFrameCount;
  const float cosTurn = std::cos(turn), sinTurn = std::sin(turn);
  const float cosPitch = std::cos(Pitch), sinPitch = std::sin(Pitch);
  // Camera axes in object space: turning the brain by `turn` equals turning the camera back.
  auto toObject = [&](Vec v) { return Vec{v.x * cosTurn + v.y * sinTurn, -v.x * sinTurn + v.y * cosTurn, v.z}; };
  const Vec right = toObject({0, -1, 0});
  const Vec up = toObject({-sinPitch, 0, cosPitch});
  const Vec forward = toObject({-cosPitch, 0, -sinPitch});
  const Vec light = Normalised(toObject({0.4f, -0.6f, 0.7f}));

  std::vector<Hit> hits(static_cast<size_t>(Side) * Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const float sx = (x + 0.5f - CentreX) / PixelsPerUnit, sy = (CentreY - y - 0.5f) / PixelsPerUnit;
      hits[static_cast<size_t>(y) * Side + x] = CastRay(right * sx + up * sy - forward * 3.0f, forward);
    }

  std::vector<int> levels(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) levels[i] = FoldLevel(hits[i]);

  // Ink per fine pixel: outlines where the part or the depth changes (drawn on the nearer
  // side), fold lines where the band changes, faded where the surface turns away.
  std::vector<float> ink(hits.size(), 0.0f), shade(hits.size(), 1.0f);
  constexpr float DepthStep = 0.06f;
  for (int y = 1; y < Side - 1; ++y)
    for (int x = 1; x < Side - 1; ++x) {
      const size_t i = static_cast<size_t>(y) * Side + x;
      const Hit& hit = hits[i];
      if (hit.part == Part::None) continue;
      bool outline = false, fold = false;
      for (const size_t j : {i - 1, i + 1, i - Side, i + Side, i - Side - 1, i - Side + 1, i + Side - 1, i + Side + 1}) {
        const Hit& other = hits[j];
        const bool apart = other.part != hit.part || std::fabs(other.depth - hit.depth) > DepthStep;
        outline = outline || (apart && other.depth >= hit.depth);
        fold = fold || (!apart && levels[j] != levels[i]);
      }
      const float facing = -Dot(hit.normal, forward);
      ink[i] = outline ? 1.0f : fold ? 0.9f * std::clamp(facing * 3.0f, 0.0f, 1.0f) : 0.0f;
      shade[i] = 0.8f + 0.2f * std::max(0.0f, Dot(hit.normal, light));
    }

  // Thicken every line by one fine pixel each way so it still reads in a 128-pixel box.
  std::vector<float> thick(ink);
  for (int y = 1; y < Side - 1; ++y)
    for (int x = 1; x < Side - 1; ++x) {
      const size_t i = static_cast<size_t>(y) * Side + x;
      for (const size_t j : {i - 1, i + 1, i - Side, i + Side}) thick[i] = std::max(thick[i], ink[j]);
    }
  ink.swap(thick);

  Canvas canvas(BrainSide, BrainSide);
  const Colour ground{0.82f, 0.94f, 0.97f}, inkColour{0.06f, 0.12f, 0.18f};
  for (int y = 0; y < BrainSide; ++y)
    for (int x = 0; x < BrainSide; ++x) {
      float inkSum = 0, shadeSum = 0;
      for (int dy = 0; dy < SuperSample; ++dy)
        for (int dx = 0; dx < SuperSample; ++dx) {
          const size_t i = static_cast<size_t>(y * SuperSample + dy) * Side + x * SuperSample + dx;
          inkSum += ink[i], shadeSum += shade[i];
        }
      constexpr float Samples = SuperSample * SuperSample;
      // A faint monitor grid and a darker rim frame the drawing.
      const bool gridLine = x % 32 == 0 || y % 32 == 0;
      const float vignette = 1.0f - 0.12f * std::pow(std::hypot(x - BrainSide / 2.0f, y - BrainSide / 2.0f) / BrainSide * 1.4f, 2.0f);
      const Colour paper = ground * (vignette * shadeSum / Samples * (gridLine ? 0.93f : 1.0f));
      canvas.colour[static_cast<size_t>(y) * BrainSide + x] = MixColour(paper, inkColour, inkSum / Samples);
    }

  Mask marks(BrainSide, BrainSide);
  const std::array<Point, 4> frameCorners{Point{3, 3}, Point{BrainSide - 3, 3}, Point{BrainSide - 3, BrainSide - 3},
                                          Point{3, BrainSide - 3}};
  DrawPolyline(marks, frameCorners, 2.0f, true);
  char label[32];
  std::snprintf(label, sizeof label, "%03d", frame * 360 / BrainFrameCount);
  text.DrawText(marks, {FontFace::MonoBold, 15}, "NEURO", 12, 24);
  text.DrawText(marks, {FontFace::Mono, 14}, label, BrainSide - 44, BrainSide - 12);
  PaintMask(canvas, marks, inkColour, 0.85f);
  return canvas;
}
