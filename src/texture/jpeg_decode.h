// JPEG decoding for the picture decoder (image_decode.h): on the desktop with libjpeg-turbo,
// in the browser with stb_image. Both refuse a damaged picture whole: data missing or
// corrupt anywhere fails the decoding rather than leaving grey or wrong blocks.
//
// Units: sizes in pixels; 4 bytes (R, G, B, A) per pixel, rows top first.
#pragma once

#include <cstddef>
#include <cstdint>

struct JpegImage {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* pixels = nullptr;  // RGBA, alpha 255; allocated with std::malloc
  int32_t error = 0;          // an ImageError* code of image_decode.h; 0 with pixels
};

// Where a JPEG's first marker ends, 0 when the bytes do not start as a JPEG. Like stb_image,
// this accepts fill bytes (0xFF) before the start-of-image marker.
inline size_t JpegStartEnd(const uint8_t* bytes, size_t size) {
  constexpr uint8_t Prefix = 0xFF, StartOfImage = 0xD8;
  if (size == 0 || bytes[0] != Prefix) return 0;
  size_t pos = 1;
  while (pos < size && bytes[pos] == Prefix) ++pos;
  return pos < size && bytes[pos] == StartOfImage ? pos + 1 : 0;
}

// Decodes a JPEG held in memory. A header claiming more than ImageMaxSide per side or
// ImageMaxPixels in all is refused (ImageErrorTooLarge) before pixel memory is allocated.
JpegImage DecodeJpeg(const uint8_t* bytes, size_t size);
