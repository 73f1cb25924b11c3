/*
 * Draws soft-edged shapes into coverage masks, puts colour through the masks onto a canvas and
 * encodes the canvas as JPEG, TGA or PNG. The shape routines clip their bounds to the mask with
 * PixelRange, turn the distance from each pixel centre into coverage and hand it to Cover, so
 * overlapping shapes do not add up. Masks can be blurred, cut, scaled or shifted before they are
 * painted. The noise depends on position and seed alone, so a picture can be made again exactly.
 * The writers encode in memory and open the target only after that succeeded.
 */
#include "canvas.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// Pixel range [first, last) of a span [low, high] in picture units, clipped to 0..size.
void PixelRange(float low, float high, int size, int& first, int& last) {
  // A span from 2.3 to 5.2 gives first = 2 and last = 7, so pixels 2 to 6 are visited. A span
  // wholly outside leaves last at or below first, and the callers' loops do not run.
  first = std::max(0, static_cast<int>(std::floor(low)));
  last = std::min(size, static_cast<int>(std::ceil(high)) + 1);
}

float DistanceToSegment(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length2 = dx * dx + dy * dy;
  // t is the place of the nearest point along the segment. Clamping it rounds the ends: from (0,
  // 0) to (10, 0), the point (13, 4) gets t = 1.3, cut to 1, and distance 5. A segment of no
  // length takes t = 0 and avoids dividing by zero.
  float t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Unites coverage: each pixel keeps the larger of its own and the new value.
void Cover(Mask& mask, int x, int y, float coverage) {
  float& c = mask.At(x, y);
  // Pixels beyond a shape's edge arrive with negative coverage. The clamp makes that 0, so the
  // maximum leaves them as they were.
  c = std::max(c, std::clamp(coverage, 0.0f, 1.0f));
}

// Unsigned arithmetic wraps by definition, so negative cells and overflowing products are well
// defined. Products carry only towards the high bits; the shifts bring those back down. Changing a
// constant changes all noise drawn from it.
uint32_t HashCell(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Has the signature stb_image_write calls back with. One picture may arrive in several pieces, so
// each is added at the end.
void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  const auto* first = static_cast<const unsigned char*>(data);
  bytes->insert(bytes->end(), first, first + size);
}

// Rounds instead of cutting off: 0.5 gives 127.5 and so 128. The clamp comes first because a value
// outside 0..255 would not fit the byte.
unsigned char ToByte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// 8-bit RGBA rows, top row first, colour and alpha clamped to 0..1.
std::vector<unsigned char> RgbaBytes(const Canvas& canvas) {
  std::vector<unsigned char> pixels;
  pixels.reserve(canvas.colour.size() * 4);
  for (size_t i = 0; i < canvas.colour.size(); ++i) {
    const Colour c = canvas.colour[i];
    pixels.insert(pixels.end(), {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(canvas.alpha[i])});
  }
  return pixels;
}

bool WriteBytes(const std::vector<unsigned char>& bytes, const std::filesystem::path& file, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may be written only on closing, so the stream is closed before the last test; a
  // failure in the destructor would go unreported.
  if (out) out.close();
  if (!out) {
    error = file.string() + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

Colour MixColour(Colour a, Colour b, float t) { return a * (1.0f - t) + b * t; }

void DrawLine(Mask& mask, Point a, Point b, float thickness, float strength) {
  const float reach = thickness * 0.5f + 1.0f;
  int x0, x1, y0, y1;
  PixelRange(std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach, mask.width, x0, x1);
  PixelRange(std::min(a.y, b.y) - reach, std::max(a.y, b.y) + reach, mask.height, y0, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Coverage falls over one pixel around the edge: at thickness 3 it is full up to d = 1, half
      // at 1.5 and zero at 2. At thickness 1 both formulas give 1 - d, so there is no jump between
      // them.
      const float d = DistanceToSegment({x + 0.5f, y + 0.5f}, a, b);
      // A line thinner than a pixel keeps its full width of coverage, only fainter.
      const float coverage = thickness >= 1.0f ? thickness * 0.5f - d + 0.5f : thickness * (1.0f - d);
      Cover(mask, x, y, coverage * strength);
    }
}

void DrawPolyline(Mask& mask, std::span<const Point> points, float thickness, bool closed) {
  for (size_t i = 1; i < points.size(); ++i) DrawLine(mask, points[i - 1], points[i], thickness);
  // With two points the closing line would only repeat the first one.
  if (closed && points.size() > 2) DrawLine(mask, points.back(), points.front(), thickness);
}

void DrawDisc(Mask& mask, Point centre, float radius, float strength) {
  int x0, x1, y0, y1;
  PixelRange(centre.x - radius - 1, centre.x + radius + 1, mask.width, x0, x1);
  PixelRange(centre.y - radius - 1, centre.y + radius + 1, mask.height, y0, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float d = std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y);
      Cover(mask, x, y, (radius - d + 0.5f) * strength);
    }
}

void DrawRing(Mask& mask, Point centre, float radius, float thickness, float strength) {
  const float reach = radius + thickness * 0.5f + 1;
  int x0, x1, y0, y1;
  PixelRange(centre.x - reach, centre.x + reach, mask.width, x0, x1);
  PixelRange(centre.y - reach, centre.y + reach, mask.height, y0, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Measured from the circle line, so inner and outer edge are alike. With radius 10 and
      // thickness 2, a pixel 11.2 from the centre has d = 1.2 and coverage 0.3.
      const float d = std::fabs(std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y) - radius);
      Cover(mask, x, y, (thickness * 0.5f - d + 0.5f) * strength);
    }
}

void DrawPolygon(Mask& mask, std::span<const Point> points, float strength) {
  if (points.size() < 3) return;
  float left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const Point& p : points) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  int x0, x1, y0, y1;
  PixelRange(left - 1, right + 1, mask.width, x0, x1);
  PixelRange(top - 1, bottom + 1, mask.height, y0, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Point p{x + 0.5f, y + 0.5f};
      // Even-odd inside test and the distance to the nearest edge give a one-pixel soft edge.
      bool inside = false;
      float nearest = 1e30f;
      // j trails i and starts at the last point, so the closing edge is included.
      for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point a = points[j], b = points[i];
        // An edge counts only when its ends lie on different sides of the pixel's height. That
        // skips horizontal edges, so the division is never by zero, and counts a corner shared by
        // two edges correctly.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        nearest = std::min(nearest, DistanceToSegment(p, a, b));
      }
      const float signedDistance = inside ? nearest : -nearest;
      Cover(mask, x, y, (0.5f + signedDistance) * strength);
    }
}

std::vector<Point> EllipsePoints(Point centre, float rx, float ry, float turnRadians, int count) {
  std::vector<Point> points;
  points.reserve(count);
  const float c = std::cos(turnRadians), s = std::sin(turnRadians);
  // The last point stops one step short of the first, so the outline is meant to be closed by its
  // user.
  for (int i = 0; i < count; ++i) {
    const float a = 2.0f * static_cast<float>(M_PI) * i / count;
    const float ex = rx * std::cos(a), ey = ry * std::sin(a);
    points.push_back({centre.x + ex * c - ey * s, centre.y + ex * s + ey * c});
  }
  return points;
}

void BlurMask(Mask& mask, int radius) {
  if (radius < 1) return;
  // Three box passes per axis; pixels outside the mask count as 0.
  std::vector<float> line;
  auto blurRun = [&](float* first, int count, size_t stride) {
    line.assign(count, 0.0f);
    for (int pass = 0; pass < 3; ++pass) {
      // The results overwrite the run in place, so the window has to read from a copy; otherwise
      // it would take in pixels already blurred.
      for (int i = 0; i < count; ++i) line[i] = first[i * stride];
      float sum = 0;
      for (int i = -radius; i <= radius; ++i)
        if (i >= 0 && i < count) sum += line[i];
      for (int i = 0; i < count; ++i) {
        // The divisor stays the full window width at the borders, so they fade: in a run of ones
        // with radius 2, the first pixel gets 3 / 5 in one pass.
        first[i * stride] = sum / (2 * radius + 1);
        // Moves the window on for the next pixel: with radius 2 at i = 5, pixel 3 leaves and 8
        // enters. The cost does not grow with the radius.
        if (i - radius >= 0) sum -= line[i - radius];
        if (i + radius + 1 < count) sum += line[i + radius + 1];
      }
    }
  };
  for (int y = 0; y < mask.height; ++y) blurRun(&mask.At(0, y), mask.width, 1);
  // Rows lie one after another, so the next pixel down a column is mask.width values further on.
  for (int x = 0; x < mask.width; ++x) blurRun(&mask.At(x, 0), mask.height, mask.width);
}

void SubtractMask(Mask& mask, const Mask& cut) {
  // A cut of 0.25 keeps 75 % of the coverage. Both masks need the same size, because one index
  // serves both.
  for (size_t i = 0; i < mask.cover.size(); ++i) mask.cover[i] *= 1.0f - cut.cover[i];
}

void ScaleMask(Mask& mask, float gain) {
  for (float& c : mask.cover) c = std::min(1.0f, c * gain);
}

Mask ShiftedMask(const Mask& mask, int dx, int dy) {
  Mask shifted(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      // Each target pixel looks up its source, so a positive dx moves the picture right: with dx =
      // 3, pixel 5 reads pixel 2.
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sx < mask.width && sy >= 0 && sy < mask.height) shifted.At(x, y) = mask.At(sx, sy);
    }
  return shifted;
}

void PaintMask(Canvas& canvas, const Mask& mask, Colour paint, float opacity) {
  PaintMaskShaded(canvas, mask, [paint](float, float) { return paint; }, opacity);
}

void AddMask(Canvas& canvas, const Mask& mask, Colour paint) {
  AddMaskShaded(canvas, mask, [paint](float, float) { return paint; });
}

float ValueNoise(float x, float y, uint32_t seed) {
  // floor, unlike a plain cast, also rounds down below zero: -0.3 belongs to cell -1 with fraction
  // 0.7, so the pattern runs on evenly across 0.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  // The 24 bits left by the shift fit a float exactly, so the quotient stays below 1; a full
  // 32-bit hash could round up to it.
  auto corner = [&](int dx, int dy) { return (HashCell(ix + dx, iy + dy, seed) >> 8) / 16777216.0f; };
  auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
  const float u = smooth(x - fx), v = smooth(y - fy);
  const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * u;
  const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * u;
  return top + (bottom - top) * v;
}

float FractalNoise(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + i) * weight;
    total += weight;
    weight *= 0.5f;
    x *= 2.03f, y *= 2.03f;
  }
  // Dividing by the summed weights, 1.75 for three octaves, brings the result back to the range of
  // one octave. At least one octave is needed, since none would give 0 / 0.
  return sum / total;
}

bool WriteJpeg(const Canvas& canvas, const std::filesystem::path& file, std::string& error) {
  std::vector<unsigned char> pixels;
  pixels.reserve(canvas.colour.size() * 3);
  // JPEG holds no alpha, so only the three colour bytes are passed on.
  for (const Colour& c : canvas.colour) pixels.insert(pixels.end(), {ToByte(c.r), ToByte(c.g), ToByte(c.b)});
  std::vector<unsigned char> bytes;
  if (!stbi_write_jpg_to_func(AppendBytes, &bytes, canvas.width, canvas.height, 3, pixels.data(), JpegQuality)) {
    error = file.string() + ": cannot encode the JPEG picture";
    return false;
  }
  return WriteBytes(bytes, file, error);
}

bool WriteTga(const Canvas& canvas, const std::filesystem::path& file, std::string& error) {
  const std::vector<unsigned char> pixels = RgbaBytes(canvas);
  std::vector<unsigned char> bytes;
  if (!stbi_write_tga_to_func(AppendBytes, &bytes, canvas.width, canvas.height, 4, pixels.data())) {
    error = file.string() + ": cannot encode the TGA picture";
    return false;
  }
  return WriteBytes(bytes, file, error);
}

bool WritePng(const Canvas& canvas, const std::filesystem::path& file, std::string& error) {
  const std::vector<unsigned char> pixels = RgbaBytes(canvas);
  std::vector<unsigned char> bytes;
  // The PNG encoder wants the distance between rows in bytes; the rows are packed without gaps.
  const int rowBytes = canvas.width * 4;
  if (!stbi_write_png_to_func(AppendBytes, &bytes, canvas.width, canvas.height, 4, pixels.data(), rowBytes)) {
    error = file.string() + ": cannot encode the PNG picture";
    return false;
  }
  return WriteBytes(bytes, file, error);
}
