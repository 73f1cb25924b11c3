// Pictures made mostly of lettering: the loading strip, the group logo, the title card, the
// corner logo, the credits and the greetings strip. All but the strip are shown additively
// on black, so their background is black and their light is the picture.
#include <array>
#include <cmath>
#include <string>

#include "pictures_internal.h"

namespace {

constexpr const char* GroupName = "TOLLERVANQUIS";
constexpr const char* ShowName = "VANTRELLINE";

// Scales style.size so that `text` is `width` pixels wide.
TextStyle FitText(TextRenderer& text, TextStyle style, std::string_view line, float width) {
  // A single measurement at the incoming size gives the ratio, so that size is only a starting
  // point: a line measuring 300 at size 40, fitted to 456, comes back at 60.8. The line must have
  // a width above zero, because it is the divisor.
  style.size *= width / text.MeasureText(style, line);
  return style;
}

// A vertical colour ramp through three colours, top to middle to bottom of [top, bottom].
auto VerticalRamp(float top, float bottom, Colour high, Colour middle, Colour low) {
  // Captures by value, because the returned function outlives this call and its parameters.
  return [=](float, float y) {
    // Rows outside the range keep the end colours, and bottom must differ from top. With top 385
    // and bottom 422, row 394.25 gives t = 0.25, which is half way from high to middle.
    const float t = std::clamp((y - top) / (bottom - top), 0.0f, 1.0f);
    return t < 0.5f ? MixColour(high, middle, t * 2.0f) : MixColour(middle, low, t * 2.0f - 1.0f);
  };
}

// A few faint stars, deterministic.
void AddStars(Canvas& canvas, int count, uint32_t seed) {
  Mask stars(canvas.width, canvas.height);
  for (int i = 0; i < count; ++i) {
    // Position, size and brightness each read the noise under their own seed, so they do not
    // follow one another. One call uses seed to seed + 3; the title card passes 5, which keeps its
    // stars off the nebula's seed 11.
    const float x = ValueNoise(i * 7.31f + 0.5f, 0.5f, seed) * canvas.width;
    const float y = ValueNoise(0.5f, i * 5.17f + 0.5f, seed + 1) * canvas.height;
    const float size = 0.4f + 0.8f * ValueNoise(i * 3.7f + 0.5f, 9.5f, seed + 2);
    DrawDisc(stars, {x, y}, size, 0.35f + 0.5f * ValueNoise(i + 0.5f, 2.5f, seed + 3));
  }
  AddMask(canvas, stars, {0.7f, 0.8f, 1.0f});
}

// The group's name in glowing gold, its letters spanning rows capTop..baseline.
void PaintGoldenLettering(Canvas& canvas, const Mask& letters, float capTop, float baseline) {
  // Blurs a copy, since the sharp letters are still needed on top. The blur spreads the strokes
  // and lowers their peaks, and the scaling lifts them again.
  Mask glow = letters;
  BlurMask(glow, 10);
  ScaleMask(glow, 1.5f);
  AddMask(canvas, glow, {0.55f, 0.25f, 0.05f});
  // The ramp knows nothing of where the letters really are, so a caller that moves or resizes its
  // text must move these two rows as well.
  PaintMaskShaded(canvas, letters, VerticalRamp(capTop, baseline, {1, 1, 0.9f}, {1.0f, 0.82f, 0.45f}, {0.85f, 0.45f, 0.1f}));
}

// One line of plain small text centred on x.
void PaintCentredLine(Canvas& canvas, TextRenderer& text, const TextStyle& style, std::string_view line, float x,
                      float baseline, Colour paint) {
  Mask letters(canvas.width, canvas.height);
  text.DrawTextCentred(letters, style, line, x, baseline);
  PaintMask(canvas, letters, paint);
}

// A thin horizontal rule of light.
void AddRule(Canvas& canvas, float left, float right, float y, Colour paint) {
  Mask rule(canvas.width, canvas.height);
  DrawLine(rule, {left, y}, {right, y}, 1.5f);
  AddMask(canvas, rule, paint);
}

}  // namespace

Canvas MakeLoadingStrip(TextRenderer& text) {
  constexpr int Width = 512, Height = 116;
  Canvas canvas(Width, Height);
  FillCanvas(canvas, [](float, float y) { return MixColour({0.02f, 0.03f, 0.07f}, {0.06f, 0.08f, 0.15f}, y / Height); });
  Mask frame(Width, Height);
  const std::array<Point, 4> corners{Point{3, 3}, Point{Width - 3, 3}, Point{Width - 3, Height - 3}, Point{3, Height - 3}};
  DrawPolyline(frame, corners, 1.5f, true);
  PaintMask(canvas, frame, {0.25f, 0.4f, 0.6f});

  Mask letters(Width, Height);
  const TextStyle title{FontFace::SansBold, 44, 9};
  text.DrawText(letters, title, "LOADING", 24, 62);
  AddGlowingText(canvas, letters, {0.85f, 0.95f, 1.0f}, {0.1f, 0.35f, 0.7f}, 6);

  // A row of segments under the word, brighter towards the left, like a filling bar.
  Mask bar(Width, Height);
  constexpr int Segments = 24;
  for (int i = 0; i < Segments; ++i) {
    // Cells are 14 wide at a pitch of 19.5, leaving gaps of 5.5. The last one starts at 472.5 and
    // ends at 486.5, so the right margin nearly matches the 24 on the left.
    const float x = 24 + i * 19.5f;
    const std::array<Point, 4> cell{Point{x, 80}, Point{x + 14, 80}, Point{x + 14, 92}, Point{x, 92}};
    // The float factor comes first, so the division is not an integer one. Strength falls from 1.0
    // in the first cell to about 0.23 in the last.
    DrawPolygon(bar, cell, 1.0f - 0.8f * i / Segments);
  }
  PaintMask(canvas, bar, {0.3f, 0.75f, 1.0f});
  PaintCentredLine(canvas, text, {FontFace::Sans, 13, 3}, "tollervanquis", 430, 104, {0.45f, 0.55f, 0.7f});
  return canvas;
}

Canvas MakeGroupLogo(TextRenderer& text) {
  constexpr int Side = 512;
  // Static, so that the star's shading function can read it without a capture.
  static constexpr Point Centre{256, 200};
  Canvas canvas(Side, Side);
  // Emblem: broken rings around a four-pointed star.
  Mask rings(Side, Side);
  for (int i = 0; i < 3; ++i) {
    // Radii run 150, 128, 106 while the arc count goes 3, 4, 5 and the stroke thins from 4 to 2.
    // The innermost ring still clears the star's tips at 92.
    const float radius = 150.0f - i * 22.0f;
    const int arcs = 3 + i;
    for (int arc = 0; arc < arcs; ++arc) {
      const float start = 2.0f * static_cast<float>(M_PI) * arc / arcs + i * 0.7f;
      std::vector<Point> points;
      for (int k = 0; k <= 40; ++k) {
        // Each arc stops 0.35 radians, about 20 degrees, short of the next one's start, which
        // makes the breaks. Forty steps need 41 points to reach both ends.
        const float angle = start + (2.0f * static_cast<float>(M_PI) / arcs - 0.35f) * k / 40.0f;
        points.push_back({Centre.x + radius * std::cos(angle), Centre.y + radius * std::sin(angle)});
      }
      DrawPolyline(rings, points, 4.0f - i);
    }
  }
  Mask star(Side, Side);
  std::vector<Point> starPoints;
  for (int k = 0; k < 8; ++k) {
    // Rows grow downwards, so starting at minus a quarter turn puts the first tip straight up, at
    // (256, 108). Even points are tips and odd ones the notches between them.
    const float angle = static_cast<float>(M_PI) * k / 4.0f - static_cast<float>(M_PI) / 2.0f;
    const float radius = k % 2 == 0 ? 92.0f : 20.0f;
    starPoints.push_back({Centre.x + radius * std::cos(angle), Centre.y + radius * std::sin(angle)});
  }
  DrawPolygon(star, starPoints);
  Mask starCore(Side, Side);
  DrawDisc(starCore, Centre, 10);
  AddGlowingText(canvas, rings, {1.0f, 0.75f, 0.35f}, {0.5f, 0.22f, 0.05f}, 8);
  Mask starGlow = star;
  BlurMask(starGlow, 14);
  AddMask(canvas, starGlow, {0.9f, 0.45f, 0.1f});
  PaintMaskShaded(canvas, star, [](float x, float y) {
    const float d = std::hypot(x - Centre.x, y - Centre.y) / 92.0f;
    // The factor 1.3 brings the full orange in about 71 pixels from the centre, so the outer part
    // of each tip is one flat colour.
    return MixColour({1.0f, 1.0f, 0.95f}, {1.0f, 0.6f, 0.15f}, std::min(1.0f, d * 1.3f));
  });
  AddMask(canvas, starCore, {1, 1, 1});

  Mask name(Side, Side);
  const TextStyle nameStyle = FitText(text, {FontFace::SansBold, 40, 3}, GroupName, 456);
  text.DrawTextCentred(name, nameStyle, GroupName, Side / 2.0f, 420);
  PaintGoldenLettering(canvas, name, 385, 422);
  AddRule(canvas, 60, 452, 442, {0.5f, 0.35f, 0.2f});
  PaintCentredLine(canvas, text, {FontFace::Sans, 18, 9}, "presents", Side / 2.0f, 476, {0.8f, 0.7f, 0.55f});
  return canvas;
}

Canvas MakeTitleCard(TextRenderer& text) {
  Canvas canvas(FullWidth, FullHeight);
  constexpr uint32_t NebulaSeed = 11;
  FillCanvas(canvas, [](float x, float y) {
    const float cloud = FractalNoise(x / 220.0f, y / 220.0f, 5, NebulaSeed);
    const float band = std::exp(-std::pow((y - FullHeight * 0.5f) / 260.0f, 2.0f));
    // Noise below 0.35 leaves the sky black, and the band fades the rest away from the middle row.
    // A cloud value of 0.6 on that row gives k = 0.25 and a blue of 0.112.
    const float k = std::max(0.0f, cloud - 0.35f) * band;
    return Colour{0.05f, 0.1f, 0.28f} * k * 1.6f;
  });
  AddStars(canvas, 220, 5);
  // A horizontal streak of light behind the title.
  Mask streak(FullWidth, FullHeight);
  for (int y = 0; y < FullHeight; ++y)
    for (int x = 0; x < FullWidth; ++x) {
      // dx passes 1 just inside the left and right edges, where the clamp below ends the streak at
      // zero instead of cutting it off. Vertically it drops to about a third within 3 pixels of
      // row 384, behind the letters.
      const float dx = (x - FullWidth / 2.0f) / (FullWidth * 0.48f), dy = (y - 384.0f) / 3.0f;
      streak.At(x, y) = std::max(0.0f, 1.0f - dx * dx) * std::exp(-dy * dy);
    }
  AddMask(canvas, streak, {0.35f, 0.6f, 1.0f});

  Mask title(FullWidth, FullHeight);
  const TextStyle titleStyle = FitText(text, {FontFace::SansBold, 100, 6, 1.1f}, ShowName, 840);
  text.DrawTextCentred(title, titleStyle, ShowName, FullWidth / 2.0f, 420);
  Mask glow = title;
  BlurMask(glow, 16);
  ScaleMask(glow, 1.4f);
  AddMask(canvas, glow, {0.1f, 0.3f, 0.75f});
  // The fitted size is known only now, so the ramp's top is derived from it, taking capitals as
  // 0.73 of the size: size 100 would give row 347.
  const float capTop = 420 - titleStyle.size * 0.73f;
  PaintMaskShaded(canvas, title, VerticalRamp(capTop, 420, {1, 1, 1}, {0.65f, 0.85f, 1.0f}, {0.15f, 0.35f, 0.85f}));
  // A bright edge along the top of the letters, where the streak catches them.
  Mask edge = ShiftedMask(title, 0, 2);
  // Taking away the copy shifted further leaves a thin band just inside the top edges. For a flat
  // top at row 350 the copies begin at 352 and 354, so rows 352 and 353 remain.
  SubtractMask(edge, ShiftedMask(title, 0, 4));
  AddMask(canvas, edge, {0.3f, 0.3f, 0.35f});

  PaintCentredLine(canvas, text, {FontFace::Sans, 22, 10}, "a tollervanquis production", FullWidth / 2.0f, 500,
                   {0.55f, 0.65f, 0.8f});
  return canvas;
}

Canvas MakeCornerLogo(TextRenderer& text) {
  constexpr int Width = 256, Height = 128;
  Canvas canvas(Width, Height);
  Mask letters(Width, Height);
  const TextStyle style = FitText(text, {FontFace::SansBold, 60, 4}, "TLVQ", 200);
  text.DrawTextCentred(letters, style, "TLVQ", Width / 2.0f, 88);
  AddGlowingText(canvas, letters, {1.0f, 0.85f, 0.55f}, {0.5f, 0.22f, 0.05f}, 6);
  // Spans the same 200 pixels as the fitted letters, 28 in from either side.
  AddRule(canvas, 28, 228, 104, {0.6f, 0.4f, 0.2f});
  return canvas;
}

Canvas MakeCredits(TextRenderer& text) {
  Canvas canvas(FullWidth, FullHeight);
  constexpr float Middle = FullWidth / 2.0f;
  Mask heading(FullWidth, FullHeight);
  const TextStyle headingStyle = FitText(text, {FontFace::SansBold, 50, 6}, GroupName, 620);
  text.DrawTextCentred(heading, headingStyle, GroupName, Middle, 190);
  PaintGoldenLettering(canvas, heading, 140, 192);
  AddRule(canvas, Middle - 330, Middle + 330, 222, {0.45f, 0.32f, 0.2f});

  struct Credit {
    const char* role;
    const char* handle;
  };
  constexpr Credit Credits[] = {{"code", "Vexmorrow"}, {"graphics", "Pellidane"}, {"music", "Rusktone"}};
  // Roles and handles are painted differently, so each kind gathers in its own mask and is painted
  // once after the loop.
  Mask roles(FullWidth, FullHeight), handles(FullWidth, FullHeight);
  for (int i = 0; i < 3; ++i) {
    // Baselines are 320, 430 and 540. Each role sits 58 pixels above its handle, the first pair at
    // 272 and 330. The loop's bound is written out, so a further credit needs it raised too.
    const float baseline = 320 + i * 110.0f;
    text.DrawTextCentred(roles, {FontFace::Sans, 22, 10}, Credits[i].role, Middle, baseline - 48);
    text.DrawTextCentred(handles, {FontFace::SerifBold, 54, 2}, Credits[i].handle, Middle, baseline + 10);
  }
  PaintMask(canvas, roles, {0.5f, 0.65f, 0.85f});
  AddGlowingText(canvas, handles, {0.95f, 0.97f, 1.0f}, {0.12f, 0.25f, 0.55f}, 8);
  PaintCentredLine(canvas, text, {FontFace::Sans, 20, 6}, "thank you for watching", Middle, 660, {0.6f, 0.6f, 0.65f});
  return canvas;
}

Canvas MakeGreetingsStrip(TextRenderer& text) {
  // Invented groups and generic crowds only.
  constexpr const char* Line = "greetings to  Quartzmoth * Lumenwick * Saltplume * all sceners";
  constexpr float Margin = 12;  // keeps the first and last letters off the border texels
  Canvas canvas(GreetsWidth, GreetsHeight);
  Mask letters(GreetsWidth, GreetsHeight);
  const TextStyle style = FitText(text, {FontFace::SansBold, 40, 1, 0.85f}, Line, GreetsWidth - 2 * Margin);
  // Text hangs from its baseline, so this drops it by about half the height of the capitals to
  // centre them: 14.4 pixels below the middle at size 40.
  text.DrawText(letters, style, Line, Margin, GreetsHeight * 0.5f + style.size * 0.36f);
  // Colour everywhere, alpha only on the letters: filtering at the letter edges then blends
  // towards the letters' own colour, never towards black.
  const auto ramp = VerticalRamp(30, 100, {1, 1, 1}, {0.9f, 0.95f, 1.0f}, {0.65f, 0.8f, 1.0f});
  for (int y = 0; y < GreetsHeight; ++y)
    for (int x = 0; x < GreetsWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * GreetsWidth + x;
      // The outermost texels stay transparent whatever the letters cover, so sampling that repeats
      // the edge has no lettering to smear.
      const bool border = x == 0 || y == 0 || x == GreetsWidth - 1 || y == GreetsHeight - 1;
      // Samples the ramp at the pixel's centre, and does so even where alpha is zero.
      canvas.colour[i] = ramp(x + 0.5f, y + 0.5f);
      canvas.alpha[i] = border ? 0.0f : letters.At(x, y);
    }
  return canvas;
}
