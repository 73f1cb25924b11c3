// Pictures laid over a scene by their alpha. The player gives JPEG pixels alpha = their
// brightest channel, so what is bright covers the scene, what is dark lets it through and
// black is a hole: the border frame, the doctor and the glassware keep their middles black.
// The grid picture is a TGA with its own alpha.
#include <array>
#include <cmath>
#include <vector>

#include "pictures_internal.h"

namespace {

constexpr float Pi = static_cast<float>(M_PI);

std::array<Point, 4> RectPoints(float left, float top, float right, float bottom) {
  return {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
}

Mask PolygonMask(int width, int height, std::span<const Point> points) {
  Mask mask(width, height);
  DrawPolygon(mask, points);
  return mask;
}

// Pixels of `mask` whose neighbour `width` pixels to the left is outside: the inner rim on
// the left side of a shape, where glass catches the light.
Mask LeftRim(const Mask& mask, int width) {
  Mask rim = mask;
  SubtractMask(rim, ShiftedMask(mask, width, 0));
  return rim;
}

// Keeps only the part of `mask` below the line y = level.
void CutAbove(Mask& mask, float level) {
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) mask.At(x, y) *= std::clamp(y + 0.5f - level, 0.0f, 1.0f);
}

// A glass vessel from its outline: faint glass, a coloured glowing liquid up to `level`,
// bubbles in it, a bright rim and a highlight.
void DrawVessel(Canvas& canvas, const std::vector<Point>& outline, float level, Colour liquid, uint32_t seed) {
  Mask glass = PolygonMask(canvas.width, canvas.height, outline);
  PaintMask(canvas, glass, {0.1f, 0.14f, 0.18f});
  Mask fluid = glass;
  CutAbove(fluid, level);
  Mask glow = fluid;
  BlurMask(glow, 18);
  AddMask(canvas, glow, liquid * 0.5f);
  PaintMaskShaded(canvas, fluid, [&](float, float y) { return liquid * (1.15f - 0.45f * std::clamp((y - level) / 200.0f, 0.0f, 1.0f)); });
  Mask surface(canvas.width, canvas.height);
  float left = 1e9f, right = -1e9f, bottom = 0;
  for (const Point& p : outline) left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::max(bottom, p.y);
  DrawLine(surface, {left, level}, {right, level}, 2.0f);
  SubtractMask(surface, ShiftedMask(glass, 0, 0));
  Mask bubbles(canvas.width, canvas.height);
  for (int i = 0; i < 14; ++i) {
    const float x = left + (right - left) * (0.2f + 0.6f * ValueNoise(i * 3.3f + 0.5f, 0.5f, seed));
    const float y = level + (bottom - level) * ValueNoise(0.5f, i * 2.9f + 0.5f, seed + 1);
    DrawRing(bubbles, {x, y}, 2.0f + 5.0f * ValueNoise(i + 0.5f, 4.5f, seed + 2), 1.5f);
  }
  Mask inside = fluid;
  ScaleMask(inside, 4.0f);
  for (size_t i = 0; i < bubbles.cover.size(); ++i) bubbles.cover[i] *= inside.cover[i];
  AddMask(canvas, bubbles, {0.6f, 0.6f, 0.6f});
  Mask rim(canvas.width, canvas.height);
  DrawPolyline(rim, outline, 3.0f, true);
  PaintMask(canvas, rim, {0.72f, 0.88f, 1.0f});
  PaintMask(canvas, LeftRim(glass, 9), {0.95f, 0.98f, 1.0f}, 0.55f);
}

// The outline of a round vessel as its half width at heights y, from the top down.
struct ProfileStep {
  float y, halfWidth;
};

// Outline of a vessel symmetric about x = centre: down the right side, back up the left.
std::vector<Point> MirroredOutline(float centre, std::span<const ProfileStep> profile) {
  std::vector<Point> outline;
  for (const ProfileStep& step : profile) outline.push_back({centre + step.halfWidth, step.y});
  for (size_t i = profile.size(); i-- > 0;) outline.push_back({centre - profile[i].halfWidth, profile[i].y});
  return outline;
}

// A narrow neck from neckTop down into a round bulb of `radius` centred at bulbCentreY.
std::vector<ProfileStep> RoundBottomProfile(float neckTop, float neckHalfWidth, float bulbCentreY, float radius) {
  std::vector<ProfileStep> profile{{neckTop, neckHalfWidth + 6}, {neckTop + 8, neckHalfWidth}};
  const float start = std::asin(neckHalfWidth / radius);
  for (int i = 0; i <= 24; ++i) {
    const float a = start + (Pi - start) * i / 24.0f;
    profile.push_back({bulbCentreY - radius * std::cos(a), radius * std::sin(a)});
  }
  return profile;
}

}  // namespace

Canvas MakeBorder(TextRenderer& text) {
  Canvas canvas(FullWidth, FullHeight);
  constexpr float Band = 10;
  // Steel band around the edge with a bright inner line.
  Mask band(FullWidth, FullHeight);
  DrawPolygon(band, RectPoints(0, 0, FullWidth, Band));
  DrawPolygon(band, RectPoints(0, FullHeight - Band, FullWidth, FullHeight));
  DrawPolygon(band, RectPoints(0, 0, Band, FullHeight));
  DrawPolygon(band, RectPoints(FullWidth - Band, 0, FullWidth, FullHeight));
  PaintMaskShaded(canvas, band, [](float x, float y) {
    const float edge = std::min({x, y, FullWidth - x, FullHeight - y}) / Band;
    return MixColour({0.45f, 0.52f, 0.6f}, {0.75f, 0.82f, 0.9f}, edge);
  });
  Mask inner(FullWidth, FullHeight);
  DrawPolyline(inner, RectPoints(Band + 1, Band + 1, FullWidth - Band - 1, FullHeight - Band - 1), 1.5f, true);
  PaintMask(canvas, inner, {0.9f, 0.97f, 1.0f});

  // Viewfinder brackets in the corners and ticks along the top and bottom.
  Mask marks(FullWidth, FullHeight);
  constexpr float Inset = 28, Arm = 64;
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f}) {
      const Point corner{sx < 0 ? Inset : FullWidth - Inset, sy < 0 ? Inset : FullHeight - Inset};
      const std::array<Point, 3> bracket{Point{corner.x - sx * Arm, corner.y}, corner, Point{corner.x, corner.y - sy * Arm}};
      DrawPolyline(marks, bracket, 3.0f);
    }
  Mask ticks(FullWidth, FullHeight);
  for (float x = 128; x < FullWidth - 100; x += 32) {
    const float length = static_cast<int>(x) % 128 == 0 ? 9.0f : 5.0f;
    DrawLine(ticks, {x, Band + 4}, {x, Band + 4 + length}, 1.5f);
    DrawLine(ticks, {x, FullHeight - Band - 4}, {x, FullHeight - Band - 4 - length}, 1.5f);
  }
  PaintMask(canvas, ticks, {0.55f, 0.65f, 0.75f});

  // A frame around the corner box where the brain picture sits (overlay x -0.93125..-0.53125,
  // y -0.906..-0.374), with its caption above.
  const float boxLeft = (1 - 0.93125f) / 2 * FullWidth, boxRight = (1 - 0.53125f) / 2 * FullWidth;
  const float boxTop = (1 - 0.374f) / 2 * FullHeight, boxBottom = (1 + 0.906f) / 2 * FullHeight;
  DrawPolyline(marks, RectPoints(boxLeft - 4, boxTop - 4, boxRight + 4, boxBottom + 4), 1.5f, true);
  text.DrawText(marks, {FontFace::MonoBold, 13, 2}, "BIO-MONITOR", boxLeft - 3, boxTop - 10);
  text.DrawText(marks, {FontFace::Mono, 13, 2}, "TLVQ", FullWidth - 90, FullHeight - Band - 16);
  PaintMask(canvas, marks, {0.8f, 0.95f, 1.0f});
  return canvas;
}

Canvas MakeDoctor(TextRenderer&) {
  Canvas canvas(FullWidth, FullHeight);
  constexpr Point Head{250, 420};
  constexpr float HeadRx = 100, HeadRy = 125;
  const Colour skin{0.96f, 0.76f, 0.6f}, coat{0.9f, 0.93f, 0.96f}, hair{0.93f, 0.95f, 1.0f};
  auto shadedSkin = [&](float x, float) { return skin * (1.05f - 0.35f * std::clamp((x - Head.x + 40) / 200.0f, 0.0f, 1.0f)); };
  auto outline = [&](const std::vector<Point>& points, float thickness) {
    Mask line(FullWidth, FullHeight);
    DrawPolyline(line, points, thickness, true);
    PaintMask(canvas, line, {0.02f, 0.02f, 0.03f});
  };

  // Coat and shoulders, cut off by the bottom of the screen.
  const std::vector<Point> coatPoints{{30, 768}, {60, 660}, {150, 600}, {215, 575}, {290, 575},
                                      {360, 600}, {440, 660}, {470, 768}};
  PaintMaskShaded(canvas, PolygonMask(FullWidth, FullHeight, coatPoints),
                  [&](float x, float) { return coat * (1.0f - 0.3f * std::clamp((x - 150) / 320.0f, 0.0f, 1.0f)); });
  const std::vector<Point> shirt{{215, 575}, {290, 575}, {270, 700}, {250, 730}, {232, 700}};
  PaintMask(canvas, PolygonMask(FullWidth, FullHeight, shirt), {0.55f, 0.7f, 0.8f});
  const std::vector<Point> bowTie{{222, 600}, {252, 614}, {282, 598}, {282, 632}, {252, 620}, {222, 634}};
  PaintMask(canvas, PolygonMask(FullWidth, FullHeight, bowTie), {0.9f, 0.12f, 0.15f});
  Mask lapels(FullWidth, FullHeight);
  const std::array<Point, 3> leftLapel{Point{200, 580}, Point{235, 690}, Point{180, 768}};
  const std::array<Point, 3> rightLapel{Point{305, 580}, Point{268, 690}, Point{320, 768}};
  DrawPolyline(lapels, leftLapel, 4);
  DrawPolyline(lapels, rightLapel, 4);
  PaintMask(canvas, lapels, {0.03f, 0.03f, 0.04f});
  outline(coatPoints, 4);

  // Neck, ears and head.
  PaintMaskShaded(canvas, PolygonMask(FullWidth, FullHeight, RectPoints(215, 500, 290, 590)), shadedSkin);
  for (const float side : {-1.0f, 1.0f}) {
    const auto ear = EllipsePoints({Head.x + side * (HeadRx + 4), Head.y + 10}, 18, 30);
    PaintMaskShaded(canvas, PolygonMask(FullWidth, FullHeight, ear), shadedSkin);
    outline(ear, 3);
  }

  // Wild electric hair: spikes around the top and sides of the head, glowing.
  Mask hairMask(FullWidth, FullHeight);
  constexpr int Spikes = 23;
  for (int k = 0; k < Spikes; ++k) {
    const float angle = Pi * (0.85f + 1.3f * k / (Spikes - 1));  // from the left side over the top
    const float reach = 1.35f + 0.45f * ValueNoise(k * 1.7f + 0.5f, 0.5f, 23);
    const float bend = 0.25f * (ValueNoise(k * 2.3f + 0.5f, 3.5f, 29) - 0.5f);
    const float spread = 0.13f;
    auto onHead = [&](float a, float r) { return Point{Head.x + HeadRx * r * std::cos(a), Head.y - 10 + HeadRy * r * std::sin(a)}; };
    const std::array<Point, 3> spike{onHead(angle - spread, 0.85f), onHead(angle + bend, reach), onHead(angle + spread, 0.85f)};
    DrawPolygon(hairMask, spike);
  }
  Mask hairGlow = hairMask;
  BlurMask(hairGlow, 14);
  AddMask(canvas, hairGlow, {0.15f, 0.45f, 0.9f});
  PaintMask(canvas, hairMask, hair);

  const auto face = EllipsePoints(Head, HeadRx, HeadRy);
  PaintMaskShaded(canvas, PolygonMask(FullWidth, FullHeight, face), shadedSkin);
  outline(face, 4);
  // A fringe of hair over the forehead.
  Mask fringe(FullWidth, FullHeight);
  for (int k = 0; k < 9; ++k) {
    const float x = Head.x - 85 + k * 21.0f;
    const std::array<Point, 3> tuft{Point{x - 14, 315}, Point{x + 14, 315}, Point{x + 6 * ((k % 3) - 1), 352.0f + 8 * (k % 2)}};
    DrawPolygon(fringe, tuft);
  }
  CutAbove(fringe, 290);
  Mask insideFace = PolygonMask(FullWidth, FullHeight, face);
  for (size_t i = 0; i < fringe.cover.size(); ++i) fringe.cover[i] *= insideFace.cover[i];
  PaintMask(canvas, fringe, hair);

  // Goggles: brass rims, glowing green glass, crossed eyes and glints.
  Mask strap(FullWidth, FullHeight);
  DrawLine(strap, {Head.x - HeadRx - 2, 405}, {Head.x + HeadRx + 2, 405}, 10);
  PaintMask(canvas, strap, {0.35f, 0.22f, 0.12f});
  for (const float side : {-1.0f, 1.0f}) {
    const Point eye{Head.x + side * 44, 405};
    Mask lens(FullWidth, FullHeight);
    DrawDisc(lens, eye, 30);
    Mask lensGlow = lens;
    BlurMask(lensGlow, 12);
    AddMask(canvas, lensGlow, {0.1f, 0.5f, 0.2f});
    PaintMaskShaded(canvas, lens, [&](float x, float y) {
      const float d = std::hypot(x - eye.x, y - eye.y) / 30.0f;
      return MixColour({0.75f, 1.0f, 0.6f}, {0.15f, 0.6f, 0.3f}, d);
    });
    Mask pupil(FullWidth, FullHeight);
    DrawDisc(pupil, {eye.x - side * 9, eye.y + 3}, 8);
    PaintMask(canvas, pupil, {0.02f, 0.05f, 0.03f});
    Mask rim(FullWidth, FullHeight);
    DrawRing(rim, eye, 32, 8);
    PaintMaskShaded(canvas, rim, [&](float x, float y) {
      return MixColour({1.0f, 0.85f, 0.45f}, {0.7f, 0.45f, 0.15f}, std::clamp((x - eye.x + y - eye.y) / 60.0f + 0.5f, 0.0f, 1.0f));
    });
    Mask glint(FullWidth, FullHeight);
    DrawDisc(glint, {eye.x - 12, eye.y - 13}, 5);
    AddMask(canvas, glint, {1, 1, 1});
    // Bushy brows above the goggles.
    const std::vector<Point> brow{{eye.x - 34, 362.0f - side * 4}, {eye.x + 34, 362.0f + side * 4}, {eye.x + 30, 374.0f + side * 2},
                                  {eye.x - 30, 376.0f - side * 2}};
    PaintMask(canvas, PolygonMask(FullWidth, FullHeight, brow), hair);
  }

  // Nose and grin.
  Mask nose(FullWidth, FullHeight);
  const std::array<Point, 4> noseLine{Point{250, 430}, Point{262, 462}, Point{252, 472}, Point{240, 468}};
  DrawPolyline(nose, noseLine, 3);
  PaintMask(canvas, nose, {0.3f, 0.15f, 0.1f});
  std::vector<Point> mouth;
  for (int i = 0; i <= 20; ++i) {
    const float u = i / 20.0f;
    mouth.push_back({190 + 122 * u, 492 - 12 * std::sin(u * Pi) + 6 * u});
  }
  for (int i = 20; i >= 0; --i) {
    const float u = i / 20.0f;
    mouth.push_back({190 + 122 * u, 492 + 44 * std::sin(u * Pi) + 6 * u});
  }
  Mask mouthMask = PolygonMask(FullWidth, FullHeight, mouth);
  PaintMask(canvas, mouthMask, {0.45f, 0.05f, 0.08f});
  Mask teeth = mouthMask;
  for (int y = 0; y < FullHeight; ++y)
    for (int x = 0; x < FullWidth; ++x) teeth.At(x, y) *= std::clamp(505.0f - y, 0.0f, 1.0f);
  for (float x = 205; x < 305; x += 16) {
    Mask gap(FullWidth, FullHeight);
    DrawLine(gap, {x, 480}, {x, 508}, 2);
    SubtractMask(teeth, gap);
  }
  PaintMask(canvas, teeth, {1.0f, 0.98f, 0.9f});
  outline(mouth, 3);

  // A raised hand holding a fuming flask.
  const std::vector<Point> flask{{440, 250}, {460, 250}, {460, 300}, {505, 390}, {500, 400}, {400, 400}, {395, 390}, {440, 300}};
  Mask flaskMask = PolygonMask(FullWidth, FullHeight, flask);
  Mask brew = flaskMask;
  CutAbove(brew, 330);
  Mask brewGlow = brew;
  BlurMask(brewGlow, 26);
  ScaleMask(brewGlow, 1.5f);
  AddMask(canvas, brewGlow, {0.2f, 0.8f, 0.25f});
  PaintMask(canvas, flaskMask, {0.12f, 0.18f, 0.2f});
  PaintMask(canvas, brew, {0.55f, 1.0f, 0.4f});
  Mask flaskRim(FullWidth, FullHeight);
  DrawPolyline(flaskRim, flask, 3, true);
  PaintMask(canvas, flaskRim, {0.8f, 0.95f, 1.0f});
  Mask fumes(FullWidth, FullHeight);
  for (int i = 0; i < 5; ++i) DrawRing(fumes, {450.0f + 12 * std::sin(i * 1.9f), 230.0f - i * 26}, 9.0f + i * 4, 3, 0.8f - i * 0.12f);
  AddMask(canvas, fumes, {0.35f, 0.8f, 0.4f});
  // The arm rises from the right shoulder to the hand under the flask.
  Mask arm(FullWidth, FullHeight);
  DrawLine(arm, {430, 700}, {445, 450}, 58);
  Mask armOutline = arm;
  BlurMask(armOutline, 2);
  ScaleMask(armOutline, 3.0f);
  PaintMask(canvas, armOutline, {0.02f, 0.02f, 0.03f});
  PaintMaskShaded(canvas, arm, [&](float x, float) { return coat * (1.0f - 0.3f * std::clamp((x - 400) / 90.0f, 0.0f, 1.0f)); });
  const auto hand = EllipsePoints({450, 415}, 34, 26, -0.3f);
  PaintMaskShaded(canvas, PolygonMask(FullWidth, FullHeight, hand), shadedSkin);
  outline(hand, 3);
  return canvas;
}

Canvas MakeGlassware(TextRenderer&) {
  Canvas canvas(FullWidth, FullHeight);
  // A shelf along the bottom.
  Mask shelf = PolygonMask(FullWidth, FullHeight, RectPoints(0, 742, FullWidth, FullHeight));
  PaintMaskShaded(canvas, shelf, [](float, float y) { return MixColour({0.75f, 0.5f, 0.3f}, {0.35f, 0.2f, 0.1f}, (y - 742) / 26.0f); });

  // Left: a tall graduated cylinder and a round-bottomed flask.
  const std::vector<Point> cylinder{{28, 150}, {118, 150}, {110, 160}, {110, 728}, {124, 742}, {22, 742}, {36, 728}, {36, 160}};
  DrawVessel(canvas, cylinder, 360, {0.2f, 0.55f, 1.0f}, 3);
  Mask graduations(FullWidth, FullHeight);
  for (float y = 200; y < 720; y += 26) DrawLine(graduations, {40, y}, {static_cast<int>(y) % 104 == 0 ? 66.0f : 56.0f, y}, 1.5f);
  PaintMask(canvas, graduations, {0.85f, 0.95f, 1.0f});
  const auto roundProfile = RoundBottomProfile(470, 18, 650, 88);
  DrawVessel(canvas, MirroredOutline(215, roundProfile), 640, {0.85f, 0.25f, 1.0f}, 5);

  // Right: an Erlenmeyer flask and a rack of test tubes.
  const std::vector<ProfileStep> conicalProfile{{480, 28}, {490, 22}, {590, 22}, {722, 110}, {742, 100}};
  DrawVessel(canvas, MirroredOutline(870, conicalProfile), 620, {0.25f, 1.0f, 0.45f}, 7);
  Mask rack(FullWidth, FullHeight);
  DrawLine(rack, {700, 420}, {1000, 420}, 8);
  DrawLine(rack, {700, 470}, {1000, 470}, 6);
  DrawLine(rack, {706, 420}, {706, 742}, 6);
  DrawLine(rack, {994, 420}, {994, 742}, 6);
  const Colour tubeColours[] = {{1.0f, 0.45f, 0.15f}, {1.0f, 0.85f, 0.2f}, {0.3f, 0.9f, 1.0f}, {1.0f, 0.3f, 0.55f}};
  for (int i = 0; i < 4; ++i) {
    const float x = 740 + i * 72.0f;
    std::vector<Point> tube{{x - 16, 300}, {x + 16, 300}, {x + 16, 440}};
    for (int k = 0; k <= 12; ++k) tube.push_back({x + 16 * std::cos(Pi * k / 12), 440 + 16 * std::sin(Pi * k / 12)});
    tube.push_back({x - 16, 440});
    DrawVessel(canvas, tube, 360.0f + 18 * (i % 3), tubeColours[i], 11 + i);
  }
  PaintMask(canvas, rack, {0.55f, 0.4f, 0.3f});

  // Across the top: a coiled condenser tube with a thin stream in it.
  Mask coil(FullWidth, FullHeight), stream(FullWidth, FullHeight);
  std::vector<Point> path;
  for (int i = 0; i <= 400; ++i) {
    const float x = 160 + 700.0f * i / 400;
    path.push_back({x, 54 + 22 * std::sin(x / 28.0f)});
  }
  DrawPolyline(coil, path, 14);
  DrawPolyline(stream, path, 4);
  Mask coilGlow = stream;
  BlurMask(coilGlow, 8);
  AddMask(canvas, coilGlow, {0.15f, 0.35f, 0.8f});
  PaintMask(canvas, coil, {0.12f, 0.16f, 0.22f});
  Mask coilEdge = coil;
  SubtractMask(coilEdge, ShiftedMask(coil, 0, 4));
  PaintMask(canvas, coilEdge, {0.8f, 0.92f, 1.0f});
  PaintMask(canvas, stream, {0.5f, 0.75f, 1.0f});
  Mask jacket(FullWidth, FullHeight);
  DrawPolyline(jacket, RectPoints(150, 20, 870, 90), 3, true);
  PaintMask(canvas, jacket, {0.6f, 0.78f, 0.9f});
  return canvas;
}

Canvas MakeGridTexture() {
  constexpr int Side = 256;
  constexpr int Cell = 32;
  Canvas canvas(Side, Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const float cx = x + 0.5f - Side / 2.0f, cy = y + 0.5f - Side / 2.0f;
      const float r = std::hypot(cx, cy) / (Side / 2.0f);
      // Cell lines and a brighter frame (the wire outline takes its tint from a corner texel).
      const int gx = x % Cell, gy = y % Cell;
      const float line = std::max(gx < 2 || gx >= Cell - 1 ? 1.0f : 0.0f, gy < 2 || gy >= Cell - 1 ? 1.0f : 0.0f);
      const float frame = std::min({x, y, Side - 1 - x, Side - 1 - y}) < 4 ? 1.0f : 0.0f;
      const float rings = std::pow(0.5f + 0.5f * std::cos(r * 26.0f), 8.0f) * std::max(0.0f, 1.0f - r);
      const float haze = FractalNoise(x / 40.0f, y / 40.0f, 4, 31);
      const float glow = std::max(0.0f, 1.0f - r * 0.8f);
      const Colour base = MixColour({0.02f, 0.08f, 0.3f}, {0.1f, 0.45f, 0.8f}, glow * haze);
      const Colour light{0.6f, 0.9f, 1.0f};
      const float lightAmount = std::max({line * 0.8f, frame, rings * 0.7f});
      const size_t i = static_cast<size_t>(y) * Side + x;
      canvas.colour[i] = MixColour(base, light, lightAmount);
      canvas.alpha[i] = std::clamp(0.3f + 0.35f * haze * glow + lightAmount * 0.7f, 0.0f, 1.0f);
    }
  return canvas;
}
