// Float pictures for the generator: coverage masks that shapes and text are drawn into, and
// an RGBA canvas that masks are painted onto, written out as JPEG or TGA.
//
// Units: pixel coordinates, (0, 0) at the top-left corner of the top-left pixel, x right, y
// down; pixel (x, y) has its centre at (x + 0.5, y + 0.5). Coverage, colour and alpha are
// linear 0..1 floats (colours may exceed 1 while painting; files clamp them).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct Colour {
  float r = 0, g = 0, b = 0;
};
inline Colour operator*(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour MixColour(Colour a, Colour b, float t);

struct Point {
  float x = 0, y = 0;
};

// Coverage of shapes, one float per pixel; shapes are united by taking the maximum.
struct Mask {
  int width = 0, height = 0;
  std::vector<float> cover;
  Mask(int w, int h) : width(w), height(h), cover(static_cast<size_t>(w) * h, 0.0f) {}
  float& At(int x, int y) { return cover[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const { return cover[static_cast<size_t>(y) * width + x]; }
};

void DrawLine(Mask& mask, Point a, Point b, float thickness, float strength = 1.0f);
void DrawPolyline(Mask& mask, std::span<const Point> points, float thickness, bool closed = false);
void DrawDisc(Mask& mask, Point centre, float radius, float strength = 1.0f);
void DrawRing(Mask& mask, Point centre, float radius, float thickness, float strength = 1.0f);
void DrawPolygon(Mask& mask, std::span<const Point> points, float strength = 1.0f);
std::vector<Point> EllipsePoints(Point centre, float rx, float ry, float turnRadians = 0, int count = 96);
void BlurMask(Mask& mask, int radius);        // about a Gaussian of sigma ~ radius / 1.7
void SubtractMask(Mask& mask, const Mask& cut);  // mask *= 1 - cut
void ScaleMask(Mask& mask, float gain);          // mask = min(1, mask * gain)
Mask ShiftedMask(const Mask& mask, int dx, int dy);

// An RGBA picture. Alpha is kept only for files that carry it (TGA); JPEG keeps colour.
struct Canvas {
  int width = 0, height = 0;
  std::vector<Colour> colour;
  std::vector<float> alpha;
  Canvas(int w, int h)
      : width(w), height(h), colour(static_cast<size_t>(w) * h), alpha(static_cast<size_t>(w) * h, 0.0f) {}
};

// Over-composites `paint` where the mask covers, scaled by opacity.
void PaintMask(Canvas& canvas, const Mask& mask, Colour paint, float opacity = 1.0f);
// Adds light: colour += paint * coverage; alpha rises by the added brightness.
void AddMask(Canvas& canvas, const Mask& mask, Colour paint);

// The same two with a colour that varies over the picture: shader(x, y) -> Colour.
template <typename Shader>
void PaintMaskShaded(Canvas& canvas, const Mask& mask, Shader shader, float opacity = 1.0f) {
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      const float k = mask.At(x, y) * opacity;
      if (k <= 0) continue;
      const size_t i = static_cast<size_t>(y) * canvas.width + x;
      canvas.colour[i] = MixColour(canvas.colour[i], shader(x + 0.5f, y + 0.5f), k);
      canvas.alpha[i] += k * (1.0f - canvas.alpha[i]);
    }
}
template <typename Shader>
void AddMaskShaded(Canvas& canvas, const Mask& mask, Shader shader) {
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      const float k = mask.At(x, y);
      if (k <= 0) continue;
      const size_t i = static_cast<size_t>(y) * canvas.width + x;
      const Colour c = shader(x + 0.5f, y + 0.5f) * k;
      canvas.colour[i] = canvas.colour[i] + c;
      canvas.alpha[i] = std::min(1.0f, canvas.alpha[i] + std::max({c.r, c.g, c.b}));
    }
}
// Sets every pixel from shader(x, y) -> Colour, fully opaque.
template <typename Shader>
void FillCanvas(Canvas& canvas, Shader shader) {
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      const size_t i = static_cast<size_t>(y) * canvas.width + x;
      canvas.colour[i] = shader(x + 0.5f, y + 0.5f);
      canvas.alpha[i] = 1.0f;
    }
}

// Smooth value noise and its fractal sum, 0..1, the same on every run for a given seed.
float ValueNoise(float x, float y, uint32_t seed);
float FractalNoise(float x, float y, int octaves, uint32_t seed);

// File output; false with `error` naming the file and the reason.
constexpr int JpegQuality = 90;
bool WriteJpeg(const Canvas& canvas, const std::filesystem::path& file, std::string& error);
bool WriteTga(const Canvas& canvas, const std::filesystem::path& file, std::string& error);
bool WritePng(const Canvas& canvas, const std::filesystem::path& file, std::string& error);
