// The pictures of the laboratory's materials, painted procedurally.
#include <algorithm>
#include <cmath>

#include "lab_parts.h"
#include "scene_paint.h"

namespace {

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

}  // namespace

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
