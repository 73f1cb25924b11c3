// The CPU mip chain. The arithmetic (single-precision weights, their order of summing,
// truncation of the weighted mean) follows the classic GLU builder step for step: the
// fixed-function frames are compared pixel for pixel with pictures made by it.
#include "render/mip_chain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxChannels = 4;

// A packed picture of `channels` bytes per pixel.
struct PixelView {
  const uint8_t* pixels;
  int width;
  int height;
  int channels;

  size_t RowBytes() const { return static_cast<size_t>(width) * channels; }
  size_t Bytes() const { return RowBytes() * height; }
  // The channel at a byte offset; the filter below weighs a pixel just past the last
  // column by 0, so anything outside the block reads as 0.
  float At(size_t offset) const { return offset < Bytes() ? pixels[offset] : 0.0f; }
  size_t Offset(int x, int y) const { return static_cast<size_t>(y) * RowBytes() + static_cast<size_t>(x) * channels; }
};

// Half size of a picture at least two pixels wide and high: each pixel the rounded mean of
// a 2x2 block. One loop per channel count, so the compiler unrolls the channels.
template <int Channels>
void HalveBlocks(const PixelView& in, uint8_t* out) {
  const size_t row = in.RowBytes();
  const int width = in.width / 2;
  for (int y = 0; y < in.height / 2; ++y) {
    const uint8_t* top = in.pixels + 2 * static_cast<size_t>(y) * row;
    const uint8_t* bottom = top + row;
    for (int x = 0; x < width; ++x, top += 2 * Channels, bottom += 2 * Channels, out += Channels) {
      for (int k = 0; k < Channels; ++k)
        out[k] = static_cast<uint8_t>((top[k] + top[Channels + k] + bottom[k] + bottom[Channels + k] + 2) / 4);
    }
  }
}

// Half size into `out` (each side halved, down to 1); a one-pixel-wide or -high picture averages
// pairs, truncated.
void Halve(const PixelView& in, uint8_t* out) {
  const int c = in.channels;
  if (in.width == 1 || in.height == 1) {
    const size_t step = in.height == 1 ? c : in.RowBytes();  // to the other pixel of the pair
    const int pairs = std::max(in.width, in.height) / 2;
    for (int p = 0; p < pairs; ++p) {
      const size_t first = static_cast<size_t>(p) * 2 * step;
      for (int k = 0; k < c; ++k) *out++ = static_cast<uint8_t>((in.pixels[first + k] + in.pixels[first + step + k]) / 2);
    }
    return;
  }
  switch (c) {
    case 1: return HalveBlocks<1>(in, out);
    case 2: return HalveBlocks<2>(in, out);
    case 3: return HalveBlocks<3>(in, out);
    default: return HalveBlocks<4>(in, out);
  }
}

// One side's walk over the source: the box of output pixel n runs from (lowInt + lowFrac)
// to (highInt + highFrac) in source pixels, advanced in single precision.
struct BoxEdge {
  int lowInt = 0;
  float lowFrac = 0.0f;
  int highInt = 0;
  float highFrac = 0.0f;
  int convInt = 0;
  float convFrac = 0.0f;

  BoxEdge(int sideIn, int sideOut) {
    const float conv = static_cast<float>(sideIn) / sideOut;
    convInt = static_cast<int>(std::floor(conv));
    convFrac = conv - convInt;
    highInt = convInt;
    highFrac = convFrac;
  }
  void Advance() {
    lowInt = highInt;
    lowFrac = highFrac;
    highInt += convInt;
    highFrac += convFrac;
    if (highFrac > 1) {
      highFrac -= 1.0f;
      ++highInt;
    }
  }
};

// One output pixel: the source pixels under its box, each weighed by the part covered.
void FilterBox(const PixelView& in, const BoxEdge& bx, const BoxEdge& by, float area, uint8_t* out) {
  const int c = in.channels;
  float totals[MaxChannels] = {};
  auto add = [&](size_t offset, float weight) {
    for (int k = 0; k < c; ++k) totals[k] += in.At(offset + k) * weight;
  };
  const size_t row = in.RowBytes();
  const size_t first = in.Offset(bx.lowInt, by.lowInt);
  if (by.highInt > by.lowInt && bx.highInt > bx.lowInt) {
    // First row, last row, then the first and last columns between them.
    for (const auto& [y, yWeight] : {std::pair{by.lowInt, 1 - by.lowFrac}, std::pair{by.highInt, by.highFrac}}) {
      size_t at = in.Offset(bx.lowInt, y);
      add(at, yWeight * (1 - bx.lowFrac));
      for (int x = bx.lowInt + 1; x < bx.highInt; ++x) add(at += c, yWeight);
      add(at + c, yWeight * bx.highFrac);
    }
    // The builder steps its column pointers one channel further for every channel summed,
    // so row m of the columns reads (m - 1) pixels further right; kept for identical texels.
    size_t left = first;
    size_t right = in.Offset(bx.highInt, by.lowInt);
    for (int y = by.lowInt + 1; y < by.highInt; ++y) {
      left += row;
      right += row;
      for (int k = 0; k < c; ++k, ++left, ++right) totals[k] += in.At(left) * (1 - bx.lowFrac) + in.At(right) * bx.highFrac;
    }
  } else if (by.highInt > by.lowInt) {
    const float xWeight = bx.highFrac - bx.lowFrac;
    size_t at = first;
    add(at, (1 - by.lowFrac) * xWeight);
    for (int y = by.lowInt + 1; y < by.highInt; ++y) add(at += row, xWeight);
    add(at + row, xWeight * by.highFrac);
  } else if (bx.highInt > bx.lowInt) {
    const float yWeight = by.highFrac - by.lowFrac;
    size_t at = first;
    add(at, (1 - bx.lowFrac) * yWeight);
    for (int x = bx.lowInt + 1; x < bx.highInt; ++x) add(at += c, yWeight);
    add(at + c, yWeight * bx.highFrac);
  } else {
    add(first, (by.highFrac - by.lowFrac) * (bx.highFrac - bx.lowFrac));
  }
  // The pixels wholly inside the box.
  for (int y = by.lowInt + 1; y < by.highInt; ++y) {
    for (int x = bx.lowInt + 1; x < bx.highInt; ++x) add(in.Offset(x, y), 1.0f);
  }
  for (int k = 0; k < c; ++k) out[k] = static_cast<uint8_t>(totals[k] / area);
}

// One output row of a picture whose width is kept and whose box spans at most two source
// rows. Every other term of the general filter weighs 0 (adding it changes no sum) or 1, so
// this gives its sums exactly: the top row's share, plus the bottom row's.
void FilterKeptWidthRow(const PixelView& in, const BoxEdge& by, float area, uint8_t* out) {
  const size_t n = in.RowBytes();
  const uint8_t* top = in.pixels + static_cast<size_t>(by.lowInt) * n;
  if (by.highInt > by.lowInt) {
    const uint8_t* bottom = top + n;
    const float topWeight = 1 - by.lowFrac;
    const float bottomWeight = by.highFrac;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((top[i] * topWeight + bottom[i] * bottomWeight) / area);
  } else {
    const float weight = by.highFrac - by.lowFrac;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((top[i] * weight) / area);
  }
}

// Resizes to width x height into `out` with an area-weighted box filter (exact halves take
// Halve).
void Resize(const PixelView& in, int width, int height, uint8_t* out) {
  if (in.width == width * 2 && in.height == height * 2) return Halve(in, out);
  const float area = (static_cast<float>(in.width) / width) * (static_cast<float>(in.height) / height);
  const size_t outRow = static_cast<size_t>(width) * in.channels;
  BoxEdge by(in.height, height);
  for (int y = 0; y < height; ++y, by.Advance(), out += outRow) {
    by.highInt = std::min(by.highInt, in.height - 1);  // never a row below the picture
    if (width == in.width && by.highInt - by.lowInt <= 1) {
      FilterKeptWidthRow(in, by, area, out);
      continue;
    }
    BoxEdge bx(in.width, width);
    uint8_t* d = out;
    for (int x = 0; x < width; ++x, bx.Advance(), d += in.channels) FilterBox(in, bx, by, area, d);
  }
}

}  // namespace

int NearestPowerOfTwo(int side) {
  int power = 1;
  for (auto value = static_cast<unsigned>(side); value > 1; value >>= 1, power *= 2) {
    if (value == 3) return power * 4;
  }
  return power;
}

MipChain BuildMipChain(const uint8_t* pixels, int width, int height, int channels, int maxSide) {
  MipChain chain;
  const int firstWidth = std::min(NearestPowerOfTwo(width), maxSide);
  const int firstHeight = std::min(NearestPowerOfTwo(height), maxSide);
  const bool sourceIsFirst = firstWidth == width && firstHeight == height;
  // Every level's size, then one block for those the chain computes.
  size_t bytes = 0;
  for (int w = firstWidth, h = firstHeight;; w = std::max(w / 2, 1), h = std::max(h / 2, 1)) {
    chain.levels.push_back(MipLevel{w, h, nullptr});
    if (!sourceIsFirst || chain.levels.size() > 1) bytes += static_cast<size_t>(w) * h * channels;
    if (w == 1 && h == 1) break;
  }
  chain.storage.reset(new uint8_t[bytes]);  // every byte is written below
  uint8_t* next = chain.storage.get();
  for (size_t level = 0; level < chain.levels.size(); ++level) {
    MipLevel& out = chain.levels[level];
    if (level == 0 && sourceIsFirst) {
      out.pixels = pixels;
      continue;
    }
    if (level == 0) {
      Resize(PixelView{pixels, width, height, channels}, out.width, out.height, next);
    } else {
      const MipLevel& last = chain.levels[level - 1];
      Halve(PixelView{last.pixels, last.width, last.height, channels}, next);
    }
    out.pixels = next;
    next += static_cast<size_t>(out.width) * out.height * channels;
  }
  return chain;
}
