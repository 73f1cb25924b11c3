// The laboratory: a tiled room with benches of flasks, shelves of bottles, a control cabinet,
// a terminal, gas bottles, pipes and a door, lit by ceiling lamps, a light well over the
// ventilator and the glow of the tubes (all baked into the vertex colours, with shadows of
// the furniture); a ceiling ventilator whose blades and floor shadow the laboratory segment
// turns itself; three tall glass tubes that the bubbles rise in; four smoke outlets in the
// ceiling; and the camera flights over it.
//
// Units: scene units, z up; floor at z = 0, ceiling at RoomTop. Camera frames 0..980
// (38 ms each) and 0..990 for the smoke camera (26 ms each). Clip distances in units of
// 10000 scene units (the renderer's world scale). Field of view: vertical, radians.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "scene_mesh.h"
#include "scene_paint.h"
#include "scene_parts.h"

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float RoomLowX = -520, RoomHighX = 520, RoomLowY = -1560, RoomHighY = 480, RoomTop = 450;
constexpr float NearPlane = 0.0006f;  // 6 scene units
constexpr float FarPlane = 0.35f;     // 3500 scene units: the room's diagonal and more
constexpr int LabFrames = 980;
constexpr int SmokeFrames = 990;

// The ventilator turns about the vertical line x = 0, y = VentilatorY (the segment's axis),
// under a round light well in the ceiling that throws its shadow on the floor.
constexpr float VentilatorY = -1000;
constexpr float BladeLow = 402, BladeHigh = 406, BladeInner = 24, BladeOuter = 172, BladeHalfWidth = 18;
constexpr float VentilatorShadowHalf = 190;
constexpr float WellRadius = 200;
// Glass tubes: bubbles start at z = 32 above (180..240, y0 - 30..y0 + 30) and rise ~240.
constexpr float TubeX = 210;
constexpr std::array<float, 3> TubeY = {-1000, -1200, -800};
constexpr float TubeRadius = 44, TubeBase = 30, TubeTop = 330, LiquidTop = 300;
// Smoke outlets in the ceiling around the origin, where the smoke segment emits.
constexpr std::array<std::array<float, 2>, 4> Outlets = {{{0, 140}, {0, -140}, {140, 0}, {-140, 0}}};
constexpr float OutletZ = 440;
// Furniture that the baked light must go round.
constexpr float BenchDepth = 122, BenchHeight = 96;
constexpr std::array<float, 2> BenchY = {-1450, -1000};  // each bench runs 400 units from here
constexpr float TableLowX = 340, TableHighX = 470, TableLowY = -1320, TableHighY = -680;
constexpr float DoorX = -300, DoorHalf = 62, DoorHeight = 250;
constexpr const char* PlainPicture = "labor_feher.jpg";  // named by the untextured material

// --- Baked light ---------------------------------------------------------------------------

// A light: `reach` is the distance at which it falls to half; `cone` > 0 narrows it to a
// downward beam (the exponent of the cosine from straight down). `fitting`: draw a ceiling
// lamp for it.
struct Light {
  Vec3 position;
  Colour colour;
  float reach;
  float cone;
  bool fitting;
};
const Colour Warm{1.0f, 0.84f, 0.6f}, Cool{0.78f, 0.9f, 1.0f}, TubeGreen{0.15f, 0.95f, 0.65f};
const std::array<Light, 14> Lights = {{
    {{-410, -1250, 438}, Warm * 1.5f, 210, 3, true},        // over the first bench
    {{-410, -800, 438}, Warm * 1.5f, 210, 3, true},         // over the second bench
    {{380, -1000, 438}, Cool * 1.2f, 230, 3, true},         // over the work table
    {{0, VentilatorY, 449}, Colour{0.95f, 0.97f, 1.0f} * 1.7f, 300, 1.5f, false},  // light well
    {{-250, -330, 438}, Cool * 1.1f, 260, 1.5f, true},
    {{330, 120, 438}, Warm * 1.25f, 270, 1.5f, true},       // over the shelves
    {{-200, 290, 438}, Cool * 1.1f, 260, 1.5f, true},       // by the door
    {{DoorX, RoomHighY - 10, DoorHeight + 40}, Colour{1.0f, 0.22f, 0.08f} * 1.1f, 110, 0, false},  // door lamp
    {{TubeX, TubeY[0], 160}, TubeGreen * 0.7f, 95, 0, false},
    {{TubeX, TubeY[1], 160}, TubeGreen * 0.7f, 95, 0, false},
    {{TubeX, TubeY[2], 160}, TubeGreen * 0.7f, 95, 0, false},
    {{160, RoomLowY + 70, 150}, Colour{0.3f, 0.5f, 1.0f} * 0.55f, 140, 0, false},  // control cabinet
    {{-420, -1115, 125}, Colour{0.3f, 1.0f, 0.5f} * 0.4f, 70, 0, false},           // terminal screen
    {{0, 0, 300}, Cool * 0.3f, 260, 0, false},  // faint fill over the smoke area
}};
const Colour Ambient{0.07f, 0.075f, 0.1f};

struct Block {
  Vec3 low, high;
};
// Solid furniture: it shades what lies behind it from each light.
std::vector<Block> Occluders() {
  std::vector<Block> blocks;
  for (float y : BenchY) blocks.push_back({{RoomLowX, y - 4, 0}, {RoomLowX + BenchDepth, y + 404, BenchHeight}});
  blocks.push_back({{TableLowX, TableLowY, 88}, {TableHighX, TableHighY, 96}});
  for (float z : {110.0f, 190.0f, 270.0f}) blocks.push_back({{RoomHighX - 70, -420, z}, {RoomHighX, 300, z + 6}});
  blocks.push_back({{RoomLowX, 40, 0}, {RoomLowX + 80, 330, 300}});   // cupboard
  blocks.push_back({{40, RoomLowY, 0}, {280, RoomLowY + 50, 250}});    // control cabinet
  return blocks;
}
const std::vector<Block> Blocks = Occluders();

// Whether the segment a..b (ends excluded) passes through a block.
bool Shaded(Vec3 a, Vec3 b) {
  constexpr float Ends = 1e-3f;
  for (const Block& block : Blocks) {
    float enter = Ends, leave = 1 - Ends;
    const float from[3] = {a.x, a.y, a.z}, span[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float low[3] = {block.low.x, block.low.y, block.low.z}, high[3] = {block.high.x, block.high.y, block.high.z};
    for (int axis = 0; axis < 3 && enter < leave; ++axis) {
      if (std::fabs(span[axis]) < 1e-6f) {
        if (from[axis] <= low[axis] || from[axis] >= high[axis]) leave = -1;
        continue;
      }
      float t0 = (low[axis] - from[axis]) / span[axis], t1 = (high[axis] - from[axis]) / span[axis];
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0), leave = std::min(leave, t1);
    }
    if (enter < leave) return true;
  }
  return false;
}

// Baked light: a dim blue ambient, every light by distance, beam and angle (lamps also spill
// a little light upwards onto the ceiling), shadows of the furniture, darker corners.
Colour LabLight(Vec3 p, Vec3 n) {
  constexpr float SurfaceLift = 1.5f;  // start shadow rays off the surface
  constexpr float CeilingSpill = 0.16f;
  Colour c = Ambient;
  const Vec3 start = p + n * SurfaceLift;
  for (const Light& light : Lights) {
    const Vec3 toLight = light.position - p;
    const float d2 = Dot(toLight, toLight);
    const Vec3 direction = Normalised(toLight);
    const float facing = std::max(0.0f, (Dot(n, direction) + 0.15f) / 1.15f);
    const float beam = light.cone > 0 ? std::pow(std::max(0.0f, direction.z), light.cone) : 1.0f;
    const float falloff = 1.0f / (1.0f + d2 / (light.reach * light.reach));
    float k = facing * falloff * (beam + (light.fitting ? CeilingSpill * (1 - beam) : 0.0f));
    if (k > 0.004f && Shaded(start, light.position)) k *= 0.12f;
    c = c + light.colour * k;
  }
  const float wall = std::min({p.x - RoomLowX, RoomHighX - p.x, p.y - RoomLowY, RoomHighY - p.y});
  const float corner = 1.0f - 0.45f * std::exp(-std::max(0.0f, wall) / 90.0f);
  const float floorEdge = 1.0f - 0.25f * std::exp(-std::max(0.0f, wall) / 40.0f) * (1.0f - p.z / RoomTop);
  return c * (corner * floorEdge);
}

VertexLight Tinted(Colour tint) {
  return [tint](Vec3 p, Vec3 n) {
    const Colour c = LabLight(p, n);
    return Colour{c.r * tint.r, c.g * tint.g, c.b * tint.b};
  };
}
VertexLight Unlit(Colour colour) {
  return [colour](Vec3, Vec3) { return colour; };
}

// --- Pictures ------------------------------------------------------------------------------

// A picture filled from shader(x, y) -> Colour.
template <typename Shader>
Canvas Painted(int width, int height, Shader shader) {
  Canvas canvas(width, height);
  FillCanvas(canvas, shader);
  return canvas;
}

float Gaussian(float x, float centre, float width) { return std::exp(-std::pow((x - centre) / width, 2.0f)); }

// Square tiles with grout, a bevel lit from one corner, speckles and worn patches; `tiles`
// per side, tiling seamlessly.
Canvas TilePicture(int pixels, int tiles, Colour a, Colour b, Colour grout, uint32_t seed) {
  return Painted(pixels, pixels, [&](float px, float py) {
    const float cell = static_cast<float>(pixels) / tiles;
    const int tx = static_cast<int>(px / cell), ty = static_cast<int>(py / cell);
    const float fx = std::fmod(px, cell), fy = std::fmod(py, cell);
    const float edge = std::min({fx, fy, cell - fx, cell - fy});
    const float speck = TileFractal(px / pixels * 16, py / pixels * 16, 16, 3, seed);
    const float wear = TileFractal(px / pixels * 3, py / pixels * 3, 3, 4, seed + 7);
    Colour tile = (tx + ty) % 2 ? a : b;
    tile = tile * (0.86f + 0.22f * speck) * (1.0f - 0.28f * SmoothStep(0.5f, 0.8f, wear));
    if (edge < 2.0f) return grout * (0.8f + 0.3f * speck);
    const float bevel = cell * 0.06f;
    if (fx < bevel || fy < bevel) return tile * 1.12f;
    if (cell - fx < bevel || cell - fy < bevel) return tile * 0.8f;
    return tile;
  });
}

// Ceiling panels: perforated acoustic tiles in a metal grid.
Canvas CeilingPicture() {
  constexpr int Pixels = 128;
  return Painted(Pixels, Pixels, [](float px, float py) {
    const float cell = Pixels / 2.0f;
    const float fx = std::fmod(px, cell), fy = std::fmod(py, cell);
    const float edge = std::min({fx, fy, cell - fx, cell - fy});
    if (edge < 2.0f) return Rgb(120, 124, 126);
    const float speck = TileFractal(px / Pixels * 8, py / Pixels * 8, 8, 3, 83);
    const bool hole = std::fmod(fx, 6.0f) < 1.6f && std::fmod(fy, 6.0f) < 1.6f && edge > 4;
    const Colour panel = Rgb(196, 198, 192) * (0.9f + 0.15f * speck);
    return hole ? panel * 0.55f : panel;
  });
}

// Lower wall in tiles, a dark band, stained plaster above; u repeats along the wall.
Canvas WallPicture() {
  constexpr int Pixels = 256;
  return Painted(Pixels, Pixels, [&](float px, float py) {
    const float v = 1.0f - py / Pixels;  // 0 at the floor, 1 at the ceiling
    const float speck = TileFractal(px / Pixels * 8, py / Pixels * 8, 8, 4, 81);
    if (v > 0.47f) {
      // Damp streaks running down from the ceiling.
      const float streak = TileFractal(px / Pixels * 24, py / Pixels * 2, 24, 3, 88);
      const float stain = SmoothStep(0.55f, 0.75f, streak) * (0.4f + 0.6f * v);
      return MixColour(Rgb(188, 190, 176), Rgb(168, 170, 156), speck) * (1.0f - 0.3f * stain);
    }
    if (v > 0.43f) return Rgb(34, 70, 66) * (0.9f + 0.2f * speck);
    const float cell = Pixels / 8.0f, rowHeight = Pixels * 0.43f / 7;
    const float fx = std::fmod(px, cell), fy = std::fmod(v * Pixels, rowHeight);
    const float edge = std::min({fx, cell - fx, fy, rowHeight - fy});
    const Colour tile = MixColour(Rgb(120, 178, 166), Rgb(96, 156, 146), speck);
    if (edge < 1.5f) return Rgb(52, 60, 58);
    return fy > rowHeight - 3.5f ? tile * 1.18f : tile;
  });
}

Canvas MetalPicture(Colour base, uint32_t seed) {
  return Painted(128, 128, [&](float px, float py) {
    const float brushed = TileFractal(px / 128 * 2, py / 128 * 32, 2, 4, seed);
    return base * (0.82f + 0.3f * brushed);
  });
}

Canvas WoodPicture(uint32_t seed) {
  return Painted(256, 256, [&](float px, float py) {
    const float grain = TileFractal(px / 256 * 2, py / 256 * 12, 2, 4, seed);
    const float rings = 0.5f + 0.5f * std::sin(2 * Pi * (py / 256 * 10 + 2.5f * grain));
    return MixColour(Rgb(112, 70, 40), Rgb(160, 108, 64), 0.6f * rings + 0.4f * grain);
  });
}

float GlassStreak(float u) { return Gaussian(u, 0.22f, 0.035f) + 0.6f * Gaussian(u, 0.7f, 0.02f); }

// Clear glass: faint tint, more opaque along two highlight streaks.
Canvas GlassPicture() {
  Canvas canvas(128, 128);
  FillCanvas(canvas, [](float px, float) {
    return MixColour(Rgb(170, 220, 214), Rgb(255, 255, 255), std::min(1.0f, GlassStreak(px / 128)));
  });
  for (size_t i = 0; i < canvas.alpha.size(); ++i) {
    const float u = (static_cast<float>(i % 128) + 0.5f) / 128;
    canvas.alpha[i] = std::min(1.0f, 0.3f + 0.6f * GlassStreak(u));
  }
  return canvas;
}

// Soft round glow on black, for additive light pools.
Canvas GlowPicture() {
  return Painted(128, 128, [](float px, float py) {
    const float x = (px - 64) / 64, y = (py - 64) / 64;
    const float k = std::pow(std::max(0.0f, 1 - std::sqrt(x * x + y * y)), 2.2f);
    return Colour{k, k, k * 0.95f};
  });
}

// The light well seen from below: bright sky-white behind a cross of grille bars and a ring
// of louvres, darkening to the rim; black outside the circle (drawn additively).
Canvas LightWellPicture() {
  constexpr int Pixels = 256;
  return Painted(Pixels, Pixels, [](float px, float py) {
    const float x = (px - Pixels / 2.0f) / (Pixels / 2.0f), y = (py - Pixels / 2.0f) / (Pixels / 2.0f);
    const float r = std::sqrt(x * x + y * y);
    if (r > 0.98f) return Colour{};
    const float bars = std::min(std::fabs(x), std::fabs(y)) < 0.025f ? 0.15f : 1.0f;
    const float louvre = r > 0.55f && std::fmod(r * 40, 1.0f) < 0.3f ? 0.55f : 1.0f;
    const float rim = 1.0f - SmoothStep(0.75f, 0.98f, r);
    const float k = bars * louvre * (0.35f + 0.65f * rim);
    return Colour{0.96f, 0.98f, 1.0f} * k;
  });
}

// The beam under the light well: brightest at the top, fading to the floor, with soft
// vertical streaks (drawn additively on a cone; v runs up the cone).
Canvas LightBeamPicture() {
  constexpr int Pixels = 128;
  return Painted(Pixels, Pixels, [](float px, float py) {
    const float v = 1.0f - py / Pixels;
    const float streak = TileFractal(px / Pixels * 12, 0.5f, 12, 3, 91);
    const float k = std::pow(v, 1.6f) * (0.45f + 0.9f * streak) * SmoothStep(0.0f, 0.15f, v);
    return Colour{0.9f, 0.95f, 1.0f} * k;
  });
}

// The glowing liquid of the tubes (additive): brighter low down where the lamps in the feet
// are, with slow swirls.
Canvas LiquidPicture() {
  constexpr int Pixels = 128;
  return Painted(Pixels, Pixels, [](float px, float py) {
    const float v = 1.0f - py / Pixels;
    const float swirl = TileFractal(px / Pixels * 4, py / Pixels * 4, 4, 4, 92);
    const float k = (0.35f + 0.65f * (1 - v)) * (0.55f + 0.6f * swirl) * (1.0f - 0.7f * SmoothStep(0.93f, 1.0f, v));
    return Colour{0.3f, 1.0f, 0.75f} * k;
  });
}

// The blades' shadow: a soft cross of four blades and the hub, black with alpha.
Canvas VentilatorShadowPicture() {
  constexpr int Pixels = 256;
  Canvas canvas(Pixels, Pixels);
  Mask shape(Pixels, Pixels);
  const float scale = Pixels / (2 * VentilatorShadowHalf);
  const float c = Pixels / 2.0f;
  DrawDisc(shape, {c, c}, 26 * scale);
  for (int blade = 0; blade < 4; ++blade) {
    const float a = blade * Pi / 2;
    const Point inner{c + BladeInner * scale * std::cos(a), c + BladeInner * scale * std::sin(a)};
    const Point outer{c + BladeOuter * 1.05f * scale * std::cos(a), c + BladeOuter * 1.05f * scale * std::sin(a)};
    DrawLine(shape, inner, outer, 2 * BladeHalfWidth * 1.1f * scale);
  }
  BlurMask(shape, 6);
  for (size_t i = 0; i < canvas.alpha.size(); ++i) canvas.alpha[i] = 0.75f * shape.cover[i];
  return canvas;
}

// A wall chart: a grid of coloured element boxes.
Canvas ChartPicture() {
  return Painted(256, 128, [](float px, float py) {
    const int cx = static_cast<int>(px / 14), cy = static_cast<int>(py / 16);
    const float fx = std::fmod(px, 14), fy = std::fmod(py, 16);
    if (px < 8 || px > 248 || py < 8 || py > 120) return Rgb(236, 232, 220);
    const bool present = cy < 2 ? (cx < 2 || cx > 14) : cy < 4 ? (cx < 2 || cx > 9) : true;
    if (!present || fx < 1.5f || fy < 1.5f) return Rgb(236, 232, 220);
    const std::array<Colour, 5> group = {Rgb(230, 150, 120), Rgb(240, 210, 120), Rgb(150, 200, 230),
                                         Rgb(170, 220, 150), Rgb(210, 170, 220)};
    const Colour box = group[static_cast<size_t>((cx * 7 + cy * 3) % 5)];
    return fy > 5 && fy < 8 && fx > 4 && fx < 10 ? box * 0.45f : box;
  });
}

// The control cabinet's front: dials, rows of indicator lamps, switches and a strip chart
// on dark painted steel.
Canvas ControlPanelPicture() {
  constexpr int Pixels = 256;
  Canvas canvas(Pixels, Pixels);
  FillCanvas(canvas, [](float px, float py) {
    const float speck = TileFractal(px / Pixels * 8, py / Pixels * 8, 8, 3, 93);
    const bool seam = std::fmod(px, 128.0f) < 2 || py < 3 || py > Pixels - 3;
    return seam ? Rgb(20, 24, 28) : Rgb(58, 70, 84) * (0.85f + 0.25f * speck);
  });
  Mask faces(Pixels, Pixels), rims(Pixels, Pixels), needles(Pixels, Pixels);
  for (int i = 0; i < 4; ++i) {
    const Point centre{32.0f + i * 64, 44};
    DrawDisc(rims, centre, 25);
    DrawDisc(faces, centre, 21);
    const float a = -2.4f + 0.9f * static_cast<float>((i * 5) % 4);
    DrawLine(needles, centre, {centre.x + 18 * std::sin(a), centre.y - 18 * std::cos(a)}, 2);
  }
  PaintMask(canvas, rims, Rgb(24, 26, 28));
  PaintMask(canvas, faces, Rgb(232, 228, 210));
  PaintMask(canvas, needles, Rgb(200, 30, 20));
  const std::array<Colour, 4> lamps = {Rgb(255, 60, 40), Rgb(80, 255, 90), Rgb(255, 190, 40), Rgb(80, 160, 255)};
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 10; ++i) {
      Mask lamp(Pixels, Pixels);
      DrawDisc(lamp, {20.0f + i * 24, 100.0f + row * 20}, 6);
      const bool lit = (i * 7 + row * 3) % 5 != 0;
      PaintMask(canvas, lamp, lamps[static_cast<size_t>((i + row) % 4)] * (lit ? 1.0f : 0.25f));
    }
  Mask switches(Pixels, Pixels);
  for (int i = 0; i < 8; ++i) DrawLine(switches, {24.0f + i * 30, 176}, {24.0f + i * 30, 196}, 6);
  PaintMask(canvas, switches, Rgb(200, 204, 208));
  Mask strip(Pixels, Pixels), trace(Pixels, Pixels);
  DrawPolygon(strip, std::array<Point, 4>{{{16, 212}, {240, 212}, {240, 244}, {16, 244}}});
  std::vector<Point> wave;
  for (int x = 18; x <= 238; x += 4) wave.push_back({static_cast<float>(x), 228 + 10 * std::sin(x * 0.21f) * std::sin(x * 0.047f)});
  DrawPolyline(trace, wave, 1.5f);
  PaintMask(canvas, strip, Rgb(226, 222, 200));
  PaintMask(canvas, trace, Rgb(30, 40, 160));
  return canvas;
}

// A terminal screen: green text on black with scan lines and a brighter centre.
Canvas TerminalPicture() {
  constexpr int Pixels = 128;
  return Painted(Pixels, Pixels, [](float px, float py) {
    const int line = static_cast<int>(py / 9);
    const float lineLength = 20 + static_cast<float>((line * 37 + 11) % 90);
    const float fy = std::fmod(py, 9.0f);
    const bool glyph = px > 10 && px < 10 + lineLength && fy > 2 && fy < 7 &&
                       TileNoise(px / 3, static_cast<float>(line), 64, 94) > 0.35f;
    const float x = px / Pixels - 0.5f, y = py / Pixels - 0.5f;
    const float vignette = 1.0f - 1.6f * (x * x + y * y);
    const float scan = static_cast<int>(py) % 2 ? 0.8f : 1.0f;
    const Colour background = Rgb(10, 40, 22) * vignette;
    return (glyph ? Rgb(120, 255, 150) : background) * scan;
  });
}

// A wall clock: white face, hour marks, hands, dark rim.
Canvas ClockPicture() {
  constexpr int Pixels = 128;
  Canvas canvas = Painted(Pixels, Pixels, [](float, float) { return Rgb(30, 30, 32); });
  const Point c{64, 64};
  Mask face(Pixels, Pixels), marks(Pixels, Pixels), hands(Pixels, Pixels);
  DrawDisc(face, c, 56);
  for (int hour = 0; hour < 12; ++hour) {
    const float a = hour * Pi / 6;
    const float inner = hour % 3 ? 46.0f : 40.0f;
    DrawLine(marks, {c.x + inner * std::sin(a), c.y - inner * std::cos(a)},
             {c.x + 52 * std::sin(a), c.y - 52 * std::cos(a)}, hour % 3 ? 2.0f : 4.0f);
  }
  DrawLine(hands, c, {c.x + 28 * std::sin(2.2f), c.y - 28 * std::cos(2.2f)}, 5);
  DrawLine(hands, c, {c.x + 44 * std::sin(5.6f), c.y - 44 * std::cos(5.6f)}, 3);
  PaintMask(canvas, face, Rgb(236, 234, 226));
  PaintMask(canvas, marks, Rgb(20, 20, 20));
  PaintMask(canvas, hands, Rgb(20, 20, 20));
  return canvas;
}

// A floor drain grate under the smoke outlets: slots in cast iron.
Canvas GratePicture() {
  constexpr int Pixels = 128;
  return Painted(Pixels, Pixels, [](float px, float py) {
    const float rust = TileFractal(px / Pixels * 4, py / Pixels * 4, 4, 3, 95);
    const bool frame = px < 8 || py < 8 || px > Pixels - 8 || py > Pixels - 8;
    const bool slot = !frame && std::fmod(px - 8, 14.0f) > 5 && py > 14 && py < Pixels - 14;
    const Colour iron = MixColour(Rgb(70, 72, 74), Rgb(96, 70, 50), rust);
    return slot ? Rgb(8, 8, 8) : iron;
  });
}

bool WriteLabPictures(const std::filesystem::path& out, std::string& error) {
  struct Picture {
    const char* name;
    Canvas canvas;
  };
  const std::array<Picture, 20> pictures = {{
      {"labor_padlo.jpg", TilePicture(256, 4, Rgb(196, 190, 176), Rgb(88, 104, 102), Rgb(44, 46, 44), 82)},
      {"labor_plafon.jpg", CeilingPicture()},
      {"labor_fal.jpg", WallPicture()},
      {"labor_fem.jpg", MetalPicture(Rgb(176, 180, 184), 84)},
      // Opaque (FillCanvas): the blades are drawn blended by their texture's alpha.
      {"labor_lapat.tga", MetalPicture(Rgb(200, 200, 196), 85)},
      {"labor_fa.jpg", WoodPicture(86)},
      {"labor_pult.jpg", MetalPicture(Rgb(62, 66, 70), 87)},
      {"labor_uveg.tga", GlassPicture()},
      {"labor_feny.jpg", GlowPicture()},
      {"labor_ventarnyek.tga", VentilatorShadowPicture()},
      {"labor_tabla.jpg", ChartPicture()},
      {"labor_akna.jpg", LightWellPicture()},
      {"labor_sugar.jpg", LightBeamPicture()},
      {"labor_folyadek.jpg", LiquidPicture()},
      {"labor_panel.jpg", ControlPanelPicture()},
      {"labor_monitor.jpg", TerminalPicture()},
      {"labor_ora.jpg", ClockPicture()},
      {"labor_racs.jpg", GratePicture()},
      {"labor_festek.jpg", MetalPicture(Rgb(230, 230, 230), 96)},
      {"labor_csempe.jpg", TilePicture(128, 4, Rgb(226, 228, 222), Rgb(214, 218, 214), Rgb(120, 124, 122), 97)},
  }};
  for (const Picture& picture : pictures)
    if (!WriteMaterialPicture(picture.canvas, out, picture.name, error)) return false;
  return true;
}

// --- Geometry ------------------------------------------------------------------------------

struct LabMaterials {
  int floor, ceiling, wall, metal, blade, wood, benchTop, glass, glow, shadow, chart, plain;
  int well, beam, liquid, panel, terminal, clock, grate, paint, sinkTiles;
};

LabMaterials AddLabMaterials(Scene& scene) {
  LabMaterials m{};
  m.floor = AddMaterial(scene, {"floor", "labor_padlo.jpg"});
  m.ceiling = AddMaterial(scene, {"ceiling", "labor_plafon.jpg"});
  m.wall = AddMaterial(scene, {"wall", "labor_fal.jpg"});
  m.metal = AddMaterial(scene, {"metal", "labor_fem.jpg"});
  m.blade = AddMaterial(scene, {"blade", "labor_lapat.tga"});
  m.wood = AddMaterial(scene, {"wood", "labor_fa.jpg"});
  m.benchTop = AddMaterial(scene, {"bench_top", "labor_pult.jpg"});
  m.glass = AddMaterial(scene, {"glass", "labor_uveg.tga"});
  m.glow = AddMaterial(scene, {"lamp_glow", "labor_feny.jpg", 1, 1, 0.35f});
  m.shadow = AddMaterial(scene, {"ventilator_shadow", "labor_ventarnyek.tga"});
  m.chart = AddMaterial(scene, {"chart", "labor_tabla.jpg"});
  m.plain = AddMaterial(scene, {"painted", PlainPicture, 1, 1, 0, false});
  m.well = AddMaterial(scene, {"light_well", "labor_akna.jpg", 1, 1, 1.0f});
  m.beam = AddMaterial(scene, {"light_beam", "labor_sugar.jpg", 1, 1, 0.16f});
  m.liquid = AddMaterial(scene, {"tube_liquid", "labor_folyadek.jpg", 1, 1, 0.4f});
  m.panel = AddMaterial(scene, {"control_panel", "labor_panel.jpg"});
  m.terminal = AddMaterial(scene, {"terminal", "labor_monitor.jpg"});
  m.clock = AddMaterial(scene, {"clock", "labor_ora.jpg"});
  m.grate = AddMaterial(scene, {"grate", "labor_racs.jpg"});
  m.paint = AddMaterial(scene, {"paint", "labor_festek.jpg"});
  m.sinkTiles = AddMaterial(scene, {"splash_tiles", "labor_csempe.jpg"});
  return m;
}

// A flat disc facing `normal` (a fan of `sides` triangles); the picture's circle maps onto it
// with u along `across`.
void AddDisc(MeshBuilder& mesh, Vec3 centre, Vec3 normal, Vec3 across, float radius, int sides) {
  const Vec3 up = Cross(normal, across);
  const int middle = mesh.AddVertex(centre, normal, 0.5f, 0.5f);
  const int first = middle + 1;
  for (int i = 0; i < sides; ++i) {
    const float a = 2 * Pi * static_cast<float>(i) / sides;
    mesh.AddVertex(centre + across * (radius * std::cos(a)) + up * (radius * std::sin(a)), normal,
                   0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  for (int i = 0; i < sides; ++i) mesh.AddTriangle(middle, first + i, first + (i + 1) % sides);
}

void AddRoom(Scene& scene, const LabMaterials& m) {
  const float x0 = RoomLowX, x1 = RoomHighX, y0 = RoomLowY, y1 = RoomHighY, z1 = RoomTop;
  constexpr float FloorRepeat = 1.0f / 160, CeilingRepeat = 1.0f / 120, WallRepeat = 1.0f / 200;
  MeshBuilder floor("floor", m.floor, LabLight);
  floor.AddQuadGrid({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, 13, 25, 0, 0, (x1 - x0) * FloorRepeat,
                    (y1 - y0) * FloorRepeat);
  AddObject(scene, floor);
  MeshBuilder ceiling("ceiling", m.ceiling, LabLight);
  ceiling.AddQuadGrid({x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}, 8, 16, 0, 0, (x1 - x0) * CeilingRepeat,
                      (y1 - y0) * CeilingRepeat);
  AddObject(scene, ceiling);
  MeshBuilder walls("walls", m.wall, LabLight);
  auto wall = [&](Vec3 a, Vec3 b) {
    const float length = Length(b - a);
    walls.AddQuadGrid(a, b, b + Vec3{0, 0, z1}, a + Vec3{0, 0, z1}, static_cast<int>(length / 100), 5, 0, 0,
                      length * WallRepeat, 1);
  };
  // Counter-clockwise seen from inside.
  wall({x0, y0, 0}, {x1, y0, 0});
  wall({x1, y0, 0}, {x1, y1, 0});
  wall({x1, y1, 0}, {x0, y1, 0});
  wall({x0, y1, 0}, {x0, y0, 0});
  AddObject(scene, walls);

  // Door in the far wall: a wooden leaf in a metal frame, with a handle; a red lamp above.
  MeshBuilder door("door", m.wood, LabLight);
  door.AddQuadGrid({DoorX - DoorHalf, y1 - 2, 0}, {DoorX + DoorHalf, y1 - 2, 0}, {DoorX + DoorHalf, y1 - 2, DoorHeight},
                   {DoorX - DoorHalf, y1 - 2, DoorHeight}, 1, 3, 0, 0, 1, 2);
  AddObject(scene, door);
  MeshBuilder frame("door_frame", m.metal, LabLight);
  frame.AddBox({DoorX - DoorHalf - 10, y1 - 6, 0}, {DoorX - DoorHalf, y1, DoorHeight + 10}, 0.02f, false);
  frame.AddBox({DoorX + DoorHalf, y1 - 6, 0}, {DoorX + DoorHalf + 10, y1, DoorHeight + 10}, 0.02f, false);
  frame.AddBox({DoorX - DoorHalf - 10, y1 - 6, DoorHeight}, {DoorX + DoorHalf + 10, y1, DoorHeight + 10}, 0.02f);
  frame.AddBox({DoorX + DoorHalf - 26, y1 - 12, 120}, {DoorX + DoorHalf - 10, y1 - 2, 126}, 0.05f);
  AddObject(scene, frame);
  MeshBuilder doorLamp("door_lamp", m.plain, Unlit({1.0f, 0.3f, 0.15f}));
  doorLamp.AddBox({DoorX - 16, y1 - 14, DoorHeight + 30}, {DoorX + 16, y1, DoorHeight + 50}, 0.01f);
  doorLamp.DropTexCoords();
  AddObject(scene, doorLamp);
  MeshBuilder doorGlow("door_lamp_glow", m.glow, Unlit({1.0f, 0.25f, 0.1f}));
  doorGlow.AddQuad({DoorX + 90, y1 - 15, DoorHeight - 50}, {DoorX - 90, y1 - 15, DoorHeight - 50},
                   {DoorX - 90, y1 - 15, DoorHeight + 130}, {DoorX + 90, y1 - 15, DoorHeight + 130}, 0, 0, 1, 1);
  AddObject(scene, doorGlow);

  // Wall chart on the left wall, a clock over the door wall.
  MeshBuilder chart("chart", m.chart, LabLight);
  chart.AddQuad({x0 + 1, -470, 190}, {x0 + 1, -150, 190}, {x0 + 1, -150, 350}, {x0 + 1, -470, 350}, 0, 0, 1, 1);
  AddObject(scene, chart);
  MeshBuilder clock("clock", m.clock, LabLight);
  AddDisc(clock, {80, y1 - 2, 330}, {0, -1, 0}, {1, 0, 0}, 34, 14);
  AddObject(scene, clock);

  // A drain grate in the floor under the smoke outlets.
  MeshBuilder grate("drain", m.grate, LabLight);
  grate.AddQuad({-70, -70, 0.6f}, {70, -70, 0.6f}, {70, 70, 0.6f}, {-70, 70, 0.6f}, 0, 0, 1, 1);
  AddObject(scene, grate);
}

void AddFurniture(Scene& scene, const LabMaterials& m) {
  // Benches along the left wall under the flasks: dark top on a metal cabinet, white tiles
  // on the wall behind.
  MeshBuilder cabinets("bench_cabinets", m.metal, Tinted({0.86f, 0.92f, 0.9f}));
  MeshBuilder tops("bench_tops", m.benchTop, LabLight);
  MeshBuilder splash("splash_tiles", m.sinkTiles, LabLight);
  for (float y : BenchY) {
    cabinets.AddBox({RoomLowX, y, 0}, {RoomLowX + 110, y + 400, 88}, 1.0f / 120, false);
    tops.AddBox({RoomLowX, y - 4, 88}, {RoomLowX + BenchDepth, y + 404, BenchHeight}, 1.0f / 150);
    splash.AddQuadGrid({RoomLowX + 1, y - 4, BenchHeight}, {RoomLowX + 1, y + 404, BenchHeight},
                       {RoomLowX + 1, y + 404, 200}, {RoomLowX + 1, y - 4, 200}, 4, 1, 0, 0, 408.0f / 104, 1);
  }
  // A work table behind the tubes.
  tops.AddBox({TableLowX, TableLowY, 88}, {TableHighX, TableHighY, 96}, 1.0f / 150);
  for (float y : {TableLowY + 10, TableHighY - 20})
    for (float x : {TableLowX + 10, TableHighX - 18}) cabinets.AddBox({x, y, 0}, {x + 8, y + 8, 88}, 1.0f / 60, false);
  AddObject(scene, cabinets);
  AddObject(scene, tops);
  AddObject(scene, splash);

  // Shelves on the right wall around the smoke area, and a wooden cupboard on the left.
  MeshBuilder shelves("shelves", m.wood, LabLight);
  for (float z : {110.0f, 190.0f, 270.0f}) shelves.AddBox({RoomHighX - 70, -420, z}, {RoomHighX, 300, z + 6}, 1.0f / 200);
  for (float y : {-420.0f, 292.0f}) shelves.AddBox({RoomHighX - 70, y, 0}, {RoomHighX, y + 8, 290}, 1.0f / 200, false);
  shelves.AddBox({RoomLowX, 40, 0}, {RoomLowX + 80, 330, 300}, 1.0f / 150, false);
  AddObject(scene, shelves);

  // The control cabinet against the back wall: painted steel with the panel on its front.
  MeshBuilder cabinet("control_cabinet", m.paint, Tinted({0.45f, 0.55f, 0.65f}));
  cabinet.AddBox({40, RoomLowY, 0}, {280, RoomLowY + 50, 250}, 1.0f / 100, false);
  AddObject(scene, cabinet);
  MeshBuilder panel("control_panel", m.panel, [](Vec3 p, Vec3 n) { return LabLight(p, n) * 0.6f + Colour{0.5f, 0.5f, 0.55f}; });
  panel.AddQuad({272, RoomLowY + 51, 20}, {48, RoomLowY + 51, 20}, {48, RoomLowY + 51, 240}, {272, RoomLowY + 51, 240}, 0,
                0, 1, 1);
  AddObject(scene, panel);

  // A terminal on the first bench, facing the room.
  constexpr float TerminalY = -1115;
  MeshBuilder casing("terminal_casing", m.paint, Tinted({0.85f, 0.82f, 0.72f}));
  casing.AddBox({-505, TerminalY - 36, BenchHeight}, {-445, TerminalY + 36, BenchHeight + 62}, 1.0f / 60);
  casing.AddBox({-436, TerminalY - 30, BenchHeight}, {-408, TerminalY + 30, BenchHeight + 4}, 1.0f / 60);
  AddObject(scene, casing);
  MeshBuilder screen("terminal_screen", m.terminal, Unlit({1, 1, 1}));
  screen.AddQuad({-444, TerminalY - 30, BenchHeight + 8}, {-444, TerminalY + 30, BenchHeight + 8},
                 {-444, TerminalY + 30, BenchHeight + 56}, {-444, TerminalY - 30, BenchHeight + 56}, 0, 0, 1, 1);
  AddObject(scene, screen);

  // Gas bottles in the back right corner, chained to the wall.
  const std::array<std::pair<Vec3, Colour>, 3> bottles = {{
      {{480, -1500, 0}, {0.75f, 0.16f, 0.12f}},
      {{478, -1440, 0}, {0.2f, 0.35f, 0.75f}},
      {{430, -1505, 0}, {0.25f, 0.55f, 0.3f}},
  }};
  for (size_t i = 0; i < bottles.size(); ++i) {
    const auto& [base, colour] = bottles[i];
    MeshBuilder bottle("gas_bottle" + std::to_string(i), m.paint, Tinted(colour));
    bottle.AddLathe(base, {{24, 0}, {24, 180}, {18, 200}, {7, 208}, {7, 222}}, 9);
    AddObject(scene, bottle);
  }
}

// Bottles on the shelves and flasks on the benches: coloured liquid in clear glass.
void AddGlassware(Scene& scene, const LabMaterials& m) {
  const std::array<Colour, 5> liquids = {Colour{0.35f, 0.9f, 0.4f}, Colour{0.95f, 0.45f, 0.2f},
                                         Colour{0.3f, 0.5f, 1.0f}, Colour{0.9f, 0.85f, 0.3f},
                                         Colour{0.8f, 0.3f, 0.75f}};
  MeshBuilder glass("glassware", m.glass, LabLight);
  std::vector<MeshBuilder> liquid;
  for (size_t i = 0; i < liquids.size(); ++i) {
    // The liquid glows a little in its own colour, so it reads in the dark parts of the room.
    liquid.emplace_back("liquid" + std::to_string(i), m.plain, [tint = liquids[i]](Vec3 p, Vec3 n) {
      const Colour c = LabLight(p, n);
      return Colour{tint.r * (c.r + 0.25f), tint.g * (c.g + 0.25f), tint.b * (c.b + 0.25f)};
    });
    liquid.back().DropTexCoords();
  }
  int count = 0;
  // Bottles: 6 per shelf board.
  for (float z : {116.0f, 196.0f, 276.0f})
    for (int i = 0; i < 6; ++i) {
      const float y = -380 + i * 118 + 20 * std::sin(z + i);
      const float r = 12 + 4 * ((i + static_cast<int>(z)) % 3);
      const Vec3 base{RoomHighX - 36, y, z};
      liquid[count % liquids.size()].AddCylinder(base, r - 1, r - 1, 30 + r, 6, false, true);
      glass.AddLathe(base, {{r, 0}, {r, 44 + r}, {r * 0.4f, 52 + r}, {r * 0.4f, 62 + r}}, 6);
      ++count;
    }
  // Flasks on the benches (a wide belly and a neck), leaving room for the terminal.
  for (float y : {-1410.0f, -1320.0f, -1230.0f, -950.0f, -850.0f, -760.0f, -650.0f}) {
    const Vec3 base{RoomLowX + 60 + 12 * std::sin(y * 0.017f), y, BenchHeight};
    liquid[static_cast<size_t>(count++) % liquids.size()].AddLathe(base, {{20, 0}, {30, 12}, {24, 26}, {0, 28}}, 7);
    glass.AddLathe(base, {{22, 0}, {34, 14}, {30, 34}, {12, 48}, {9, 80}, {11, 84}}, 7);
  }
  for (MeshBuilder& mesh : liquid) AddObject(scene, mesh);
  AddObject(scene, glass);
}

// Three glass tubes standing on metal feet, with pipes up to the ceiling. The liquid glows
// (additive, drawn before the glass) so the bubbles rising inside still show through it.
void AddTubes(Scene& scene, const LabMaterials& m) {
  MeshBuilder feet("tube_feet", m.metal, LabLight);
  MeshBuilder liquid("tube_liquid", m.liquid, Unlit({0.8f, 1.0f, 0.9f}));
  MeshBuilder glass("tubes", m.glass, Tinted({0.75f, 1.0f, 0.85f}));
  MeshBuilder glow("tube_glow", m.glow, Unlit(TubeGreen));
  for (float y : TubeY) {
    const Vec3 base{TubeX, y, 0};
    feet.AddCylinder(base, TubeRadius + 10, TubeRadius + 4, TubeBase, 10, false, true);
    feet.AddCylinder(base + Vec3{0, 0, TubeTop}, TubeRadius + 4, TubeRadius + 4, 14, 10, true, true);
    feet.AddTube(base + Vec3{0, 0, TubeTop + 14}, {TubeX, y, RoomTop}, 7, 6);
    liquid.AddCylinder(base + Vec3{0, 0, TubeBase}, TubeRadius - 3, TubeRadius - 3, LiquidTop - TubeBase, 10, false,
                       true);
    glass.AddCylinder(base + Vec3{0, 0, TubeBase}, TubeRadius, TubeRadius, TubeTop - TubeBase, 10, false, false);
    // A pool of green light on the floor round each tube.
    glow.AddQuad(base + Vec3{-110, -110, 0.8f}, base + Vec3{110, -110, 0.8f}, base + Vec3{110, 110, 0.8f},
                 base + Vec3{-110, 110, 0.8f}, 0, 0, 1, 1);
  }
  AddObject(scene, feet);
  AddObject(scene, liquid);
  AddObject(scene, glass);
  AddObject(scene, glow);
}

// Pipes along the ceiling and down the walls.
void AddPipes(Scene& scene, const LabMaterials& m) {
  MeshBuilder pipes("pipes", m.metal, Tinted({0.8f, 0.7f, 0.55f}));
  for (float x : {-440.0f, 440.0f}) pipes.AddTube({x, RoomLowY, 420}, {x, RoomHighY, 420}, 8, 6);
  pipes.AddTube({RoomLowX, -1530, 400}, {RoomHighX, -1530, 400}, 10, 6);
  pipes.AddTube({-440, -1530, 400}, {-440, -1530, 0}, 10, 6);
  pipes.AddTube({440, 440, 420}, {440, 440, 0}, 8, 6);
  pipes.AddTube({RoomLowX + 12, -1025, 420}, {RoomLowX + 12, -1025, BenchHeight}, 6, 6);
  pipes.AddTube({300, -1530, 400}, {300, -1530, 250}, 6, 6);  // into the control cabinet
  AddObject(scene, pipes);
}

// The smoke outlets: short collars in the ceiling joined by a cross of ducts.
void AddOutlets(Scene& scene, const LabMaterials& m) {
  MeshBuilder ducts("smoke_outlets", m.metal, Tinted({0.9f, 0.9f, 0.86f}));
  for (const auto& [x, y] : Outlets) {
    ducts.AddCylinder({x, y, OutletZ - 12}, 24, 20, RoomTop - OutletZ + 12, 8, false, false);
  }
  ducts.AddBox({-130, -12, OutletZ + 2}, {130, 12, RoomTop}, 1.0f / 100, true);
  ducts.AddBox({-12, -130, OutletZ + 2}, {12, 130, RoomTop}, 1.0f / 100, true);
  AddObject(scene, ducts);
  // Dark openings inside the collars.
  MeshBuilder holes("outlet_openings", m.plain, Unlit({0.03f, 0.03f, 0.03f}));
  for (const auto& [x, y] : Outlets) holes.AddCylinder({x, y, OutletZ - 4}, 19, 19, 0.1f, 8, true, false);
  holes.DropTexCoords();
  AddObject(scene, holes);
}

// Lamps: bright fittings on the ceiling, each with a soft additive glow below it.
void AddLamps(Scene& scene, const LabMaterials& m) {
  MeshBuilder fittings("lamps", m.plain, [](Vec3 p, Vec3) {
    const float k = p.z < RoomTop - 9 ? 1.0f : 0.35f;
    return Colour{k, k, k * 0.95f};
  });
  MeshBuilder glow("lamp_glows", m.glow, Unlit({1, 0.95f, 0.85f}));
  for (const Light& lamp : Lights) {
    if (!lamp.fitting) continue;
    const Vec3 p = lamp.position;
    fittings.AddBox({p.x - 90, p.y - 16, RoomTop - 10}, {p.x + 90, p.y + 16, RoomTop}, 0.01f);
    glow.AddQuad({p.x - 150, p.y - 70, RoomTop - 11}, {p.x + 150, p.y - 70, RoomTop - 11},
                 {p.x + 150, p.y + 70, RoomTop - 11}, {p.x - 150, p.y + 70, RoomTop - 11}, 0, 0, 1, 1);
  }
  fittings.DropTexCoords();
  AddObject(scene, fittings);
  AddObject(scene, glow);
}

// The ventilator: a motor on a shaft under the light well (drawn by the scene) and a faint
// beam of light down to the floor; four blades and their floor shadow (hidden at start-up
// and drawn, turned, by the laboratory segment).
void AddVentilator(Scene& scene, const LabMaterials& m) {
  MeshBuilder motor("ventilator_motor", m.metal, Tinted({0.7f, 0.72f, 0.75f}));
  motor.AddCylinder({0, VentilatorY, BladeHigh}, 26, 20, 22, 10, true, true);
  motor.AddCylinder({0, VentilatorY, BladeHigh + 22}, 5, 5, RoomTop - BladeHigh - 22, 6, false, false);
  motor.AddCylinder({0, VentilatorY, RoomTop - 14}, WellRadius + 4, WellRadius + 4, 14, 16, false, false);
  AddObject(scene, motor);

  MeshBuilder well("light_well", m.well, Unlit({1, 1, 1}));
  AddDisc(well, {0, VentilatorY, RoomTop - 1}, {0, 0, -1}, {1, 0, 0}, WellRadius, 16);
  AddObject(scene, well);
  MeshBuilder beam("light_beam", m.beam, Unlit({1, 1, 1}));
  beam.AddLathe({0, VentilatorY, 0}, {{WellRadius + 50, 0}, {WellRadius - 10, RoomTop - 14}}, 14);
  AddObject(scene, beam);

  MeshBuilder shadow("ventilator_shadow", m.shadow, Unlit({1, 1, 1}));
  const float s = VentilatorShadowHalf;
  shadow.AddQuad({-s, VentilatorY - s, 1}, {s, VentilatorY - s, 1}, {s, VentilatorY + s, 1}, {-s, VentilatorY + s, 1},
                 0, 0, 1, 1);
  shadow.DropColours();
  AddObject(scene, shadow);

  const float w = BladeHalfWidth;
  const std::array<std::array<Vec3, 2>, 4> blades = {{
      {{{BladeInner, VentilatorY - w, BladeLow}, {BladeOuter, VentilatorY + w, BladeHigh}}},
      {{{-w, VentilatorY + BladeInner, BladeLow}, {w, VentilatorY + BladeOuter, BladeHigh}}},
      {{{-BladeOuter, VentilatorY - w, BladeLow}, {-BladeInner, VentilatorY + w, BladeHigh}}},
      {{{-w, VentilatorY - BladeOuter, BladeLow}, {w, VentilatorY - BladeInner, BladeHigh}}},
  }};
  for (int i = 0; i < 4; ++i) {
    // Seen against the light well from below: dark undersides, lit edges.
    MeshBuilder blade("Box" + std::to_string(48 + i), m.blade, [](Vec3 p, Vec3 n) {
      return n.z < -0.5f ? Colour{0.16f, 0.17f, 0.19f} : LabLight(p, n) * 0.8f;
    });
    blade.AddBox(blades[i][0], blades[i][1], 1.0f / 160);
    AddObject(scene, blade);
  }
}

// --- Cameras -------------------------------------------------------------------------------

template <typename Path>
std::vector<CameraKey> Flight(int lastFrame, int step, Path path) {
  std::vector<CameraKey> keys;
  for (int frame = 0; frame < lastFrame; frame += step) {
    const auto [eye, target] = path(static_cast<float>(frame) / lastFrame);
    keys.push_back({frame, eye, target});
  }
  const auto [eye, target] = path(1.0f);
  keys.push_back({lastFrame, eye, target});
  return keys;
}

// A path through eye and target positions at given fractions of a flight, eased in and out
// between them.
struct Waypoint {
  float s;
  Vec3 eye, target;
};
std::pair<Vec3, Vec3> Through(std::span<const Waypoint> path, float s) {
  size_t i = 0;
  while (i + 2 < path.size() && s > path[i + 1].s) ++i;
  const float t = SmoothStep(path[i].s, path[i + 1].s, s);
  return {Lerp(path[i].eye, path[i + 1].eye, t), Lerp(path[i].target, path[i + 1].target, t)};
}

struct LabFlight {
  float fieldOfView;
  std::vector<CameraKey> keys;
};

// The segment cuts between the flights: 2 and 4 hold for seconds at a time, 1 and 3 flash
// up for a fifth of a second (3 also holds over the last second and a half), so every
// glimpse of a flight shows a different part of it.
std::array<LabFlight, 4> PlanLabFlights() {
  constexpr int Step = 49;
  std::array<LabFlight, 4> flights;
  // 1: a close pass along the tubes, rising with the bubbles.
  flights[0] = {0.9f, Flight(LabFrames, Step, [](float s) {
                  const float y = -1400 + 500 * s, z = 60 + 250 * s;
                  return std::pair{Vec3{40, y, z}, Vec3{TubeX + 20, y + 150, z + 10}};
                })};
  // 2: round the ventilator at a distance, the fan overhead against the light well and its
  // shadow turning on the floor, with the tubes, the benches and the back wall behind.
  flights[1] = {1.15f, Flight(LabFrames, Step, [](float s) {
                  const float a = 1.45f + 3.2f * s, radius = 400;
                  const Vec3 eye{radius * std::cos(a), VentilatorY + radius * std::sin(a), 175 + 20 * std::sin(5 * s)};
                  return std::pair{eye, Vec3{0, VentilatorY, 205}};
                })};
  // 3: high in the corners, wide views of the whole room.
  static constexpr std::array<Waypoint, 3> Corners = {{
      {0.0f, {-450, 380, 385}, {0, -900, 120}},
      {0.5f, {-450, -1460, 380}, {0, -900, 120}},
      {0.98f, {40, -1470, 380}, {-20, -700, 110}},
  }};
  flights[2] = {1.1f, Flight(LabFrames, Step, [](float s) { return Through(Corners, s); })};
  // 4: along the benches at standing height, then the door, the shelves of bottles, and a
  // look back down the room to the light well from under the smoke outlets.
  static constexpr std::array<Waypoint, 6> Walk = {{
      {0.0f, {-250, -1480, 165}, {-480, -1300, 110}},
      {0.16f, {-250, -1250, 165}, {-480, -1080, 120}},
      {0.4f, {-240, -860, 170}, {-480, -680, 120}},
      {0.5f, {-100, -480, 190}, {-380, 300, 150}},
      {0.66f, {180, -260, 200}, {520, 20, 160}},
      {0.84f, {240, 160, 230}, {0, -1000, 190}},
  }};
  flights[3] = {1.0f, Flight(LabFrames, Step, [](float s) { return Through(Walk, s); })};
  return flights;
}

// The smoke camera: far enough back from the outlets that the sinking smoke stays a sensible
// size on screen, drifting slowly sideways.
std::vector<CameraKey> PlanSmokeFlight() {
  return Flight(SmokeFrames, 110, [](float s) {
    const Vec3 eye{-280 + 220 * s, -700 + 40 * std::sin(s * 3.0f), 210 - 20 * s};
    return std::pair{eye, Vec3{20 - 40 * s, 40, 200}};
  });
}
constexpr float SmokeFieldOfView = 1.0f;

}  // namespace

bool GenerateLabScenes(const std::filesystem::path& out, std::string& error) {
  if (!WriteLabPictures(out, error) || !WritePlainPicture(out, PlainPicture, error)) return false;

  const auto flights = PlanLabFlights();
  Scene lab;
  lab.Name = "cam1";
  const LabMaterials materials = AddLabMaterials(lab);
  AddRoom(lab, materials);
  AddFurniture(lab, materials);
  AddTubes(lab, materials);
  AddPipes(lab, materials);
  AddOutlets(lab, materials);
  AddLamps(lab, materials);
  AddVentilator(lab, materials);
  AddGlassware(lab, materials);
  SetCamera(lab, flights[1].fieldOfView, NearPlane, FarPlane, flights[1].keys);
  if (!WriteSceneFile(lab, out, "cam1.3dv", error)) return false;

  for (int i = 0; i < 4; ++i) {
    Scene camera;
    camera.Name = "laborcam" + std::to_string(i + 1);
    SetCamera(camera, flights[i].fieldOfView, NearPlane, FarPlane, flights[i].keys);
    if (!WriteSceneFile(camera, out, camera.Name + ".3dv", error)) return false;
  }
  Scene smoke;
  smoke.Name = "cam2";
  SetCamera(smoke, SmokeFieldOfView, NearPlane, FarPlane, PlanSmokeFlight());
  return WriteSceneFile(smoke, out, "cam2.3dv", error);
}
