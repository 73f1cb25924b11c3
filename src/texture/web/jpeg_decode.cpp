// JPEG decoding in the browser, on stb_image (compiled with JPEG in image_decode.cpp):
// Emscripten has no libjpeg-turbo of Debian's. The Huffman tables are checked first.
#include "texture/jpeg_decode.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <stb_image.h>

#include "texture/image_decode.h"

namespace {

uint32_t ReadBig16(const uint8_t* bytes) { return (uint32_t(bytes[0]) << 8) | bytes[1]; }

// The stb_image of this system trusts a JPEG's Huffman tables too far, so they are checked
// before it sees them: a table that declares more than 256 codes makes it write past the
// table (even while only reading the header), and a scan that uses a table never defined
// makes it decode with uninitialised memory as the table, reading far outside it.
// The walk follows the decoder: segments by their lengths, junk bytes skipped one at a
// time, entropy-coded data up to the next marker, zeros past the end of the file. Where the
// decoder would stop at an error, this walk may go on; it never skips a table the decoder
// would read.
bool JpegHuffmanTablesValid(const uint8_t* bytes, size_t size) {
  constexpr uint8_t Prefix = 0xFF, Stuffed = 0x00;
  constexpr uint8_t DefineHuffmanTable = 0xC4, StartOfScan = 0xDA, EndOfImage = 0xD9;
  constexpr uint8_t Baseline = 0xC0, Progressive = 0xC2;  // 0xC1 (extended) decodes as baseline
  constexpr uint8_t Restart0 = 0xD0, Restart7 = 0xD7;
  constexpr size_t MaxCodes = 256, CodeCountBytes = 16;
  constexpr unsigned MaxTableId = 3;
  constexpr int DcClass = 0, AcClass = 1;
  auto isRestart = [](uint8_t marker) { return marker >= Restart0 && marker <= Restart7; };
  auto at = [&](size_t i) -> uint8_t { return i < size ? bytes[i] : 0; };

  std::vector<uint8_t> frameIds;        // the component ids of the first frame header
  bool progressive = false;
  unsigned defined[2] = {0, 0};         // per class (DC, AC), one bit per table id

  // The Huffman tables a scan's components use must all be defined: both in a baseline
  // frame; in a progressive one, the DC table for a first DC scan, the AC table for AC scans.
  auto scanTablesDefined = [&](size_t header) {
    const size_t count = at(header);
    const size_t spectralStart = at(header + 1 + 2 * count);
    const unsigned approximationHigh = at(header + 3 + 2 * count) >> 4;
    const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
    const bool usesAc = !progressive || spectralStart > 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t id = at(header + 1 + 2 * i);
      const unsigned tables = at(header + 2 + 2 * i);
      const bool inFrame = std::find(frameIds.begin(), frameIds.end(), id) != frameIds.end();
      if (!inFrame || (tables >> 4) > MaxTableId || (tables & 15) > MaxTableId) continue;  // the decoder refuses it
      if (usesDc && !(defined[DcClass] & (1u << (tables >> 4)))) return false;
      if (usesAc && !(defined[AcClass] & (1u << (tables & 15)))) return false;
    }
    return true;
  };

  size_t pos = JpegStartEnd(bytes, size);
  while (pos + 1 < size) {
    const uint8_t marker = bytes[pos + 1];
    if (bytes[pos] != Prefix || marker == Prefix) {
      ++pos;  // junk or fill byte
      continue;
    }
    if (marker == EndOfImage) return true;
    if (marker == Stuffed || isRestart(marker)) {
      pos += 2;
      continue;
    }
    if (pos + 4 > size) return true;  // cut short: the decoder refuses it
    const size_t segmentEnd = pos + 2 + ReadBig16(bytes + pos + 2);
    if (marker == DefineHuffmanTable) {
      // Tables follow one another while the segment has bytes left.
      for (size_t table = pos + 4; table < segmentEnd;) {
        const unsigned tableClass = at(table) >> 4, tableId = at(table) & 15;
        if (tableClass > AcClass || tableId > MaxTableId) break;  // the decoder refuses it
        size_t codes = 0;
        for (size_t i = table + 1; i <= table + CodeCountBytes; ++i) codes += at(i);
        if (codes > MaxCodes) return false;
        defined[tableClass] |= 1u << tableId;
        table += 1 + CodeCountBytes + codes;
      }
    } else if (marker >= Baseline && marker <= Progressive && frameIds.empty()) {
      progressive = marker == Progressive;
      constexpr size_t ComponentCountOffset = 9, ComponentBytes = 3;
      const size_t count = at(pos + ComponentCountOffset);
      for (size_t i = 0; i < count; ++i) frameIds.push_back(at(pos + ComponentCountOffset + 1 + ComponentBytes * i));
    } else if (marker == StartOfScan && !scanTablesDefined(pos + 4)) {
      return false;
    }
    pos = segmentEnd;
    if (marker == StartOfScan) {
      while (pos + 1 < size && !(bytes[pos] == Prefix && bytes[pos + 1] != Stuffed && !isRestart(bytes[pos + 1])))
        ++pos;
    }
  }
  return true;
}

}  // namespace

JpegImage DecodeJpeg(const uint8_t* bytes, size_t size) {
  JpegImage result;
  result.error = ImageErrorDecodeFailed;
  const int length = static_cast<int>(size);  // the caller keeps size within int
  int width = 0, height = 0, channels = 0;
  if (!JpegHuffmanTablesValid(bytes, size)) return result;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels) || width <= 0 || height <= 0) return result;
  if (width > ImageMaxSide || height > ImageMaxSide || static_cast<int64_t>(width) * height > ImageMaxPixels) {
    result.error = ImageErrorTooLarge;
    return result;
  }
  int decodedWidth = 0, decodedHeight = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &decodedWidth, &decodedHeight, &channels, RgbaBytes);
  if (!pixels) return result;
  if (decodedWidth != width || decodedHeight != height) {
    std::free(pixels);
    return result;
  }
  result.width = width;
  result.height = height;
  result.pixels = pixels;
  result.error = ImageErrorNone;
  return result;
}
