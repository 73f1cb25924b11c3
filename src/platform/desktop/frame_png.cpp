// PNG output of grabbed frames, compressed with libdeflate.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "platform/frame_png.h"

#include <libdeflate.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// The "sub" row filter, then libdeflate's fastest level: a capture writes every frame, so the
// time a frame takes counts for more than the last few per cent of its size
// (docs/capture.md has the figures).
constexpr int DeflateLevel = 1;
constexpr uint8_t SubFilter = 1;
constexpr uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t BitDepth = 8;
constexpr uint8_t ColourTypeRgb = 2;
constexpr size_t HeaderBytes = 13;
// A chunk's length field holds at most 2^31 - 1; the image data is split below that.
constexpr size_t MaxChunkBytes = size_t{1} << 30;

// What one thread reuses frame after frame: the compressor and its two buffers.
struct PngScratch {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor{
      libdeflate_alloc_compressor(DeflateLevel), &libdeflate_free_compressor};
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> compressed;
};

void StoreBigEndian(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// One chunk: length, type, data and the CRC of type and data.
bool WriteChunk(FILE* file, const char* type, const uint8_t* data, size_t size) {
  uint8_t head[8];
  StoreBigEndian(head, static_cast<uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  if (size > 0) crc = libdeflate_crc32(crc, data, size);  // a null buffer would restart the CRC
  uint8_t tail[4];
  StoreBigEndian(tail, crc);
  return std::fwrite(head, 1, sizeof head, file) == sizeof head &&
         (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fwrite(tail, 1, sizeof tail, file) == sizeof tail;
}

// The "sub" filter of one row: each byte minus the same channel of the pixel before it.
// The two rows never overlap, which lets the compiler use vector instructions.
void FilterRowSub(const uint8_t* __restrict in, uint8_t* __restrict out, size_t rowBytes) {
  const size_t first = std::min<size_t>(RgbBytes, rowBytes);
  for (size_t i = 0; i < first; ++i) out[i] = in[i];
  for (size_t i = first; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(in[i] - in[i - RgbBytes]);
}

void FilterRows(const FrameImage& image, std::vector<uint8_t>& filtered) {
  const size_t rowBytes = static_cast<size_t>(image.width) * RgbBytes;
  filtered.resize((rowBytes + 1) * image.height);
  for (int32_t row = 0; row < image.height; ++row) {
    uint8_t* out = filtered.data() + row * (rowBytes + 1);
    out[0] = SubFilter;
    FilterRowSub(image.rgb.data() + row * rowBytes, out + 1, rowBytes);
  }
}

bool EncodePng(FILE* file, const FrameImage& image) {
  thread_local PngScratch scratch;
  if (!scratch.compressor) return false;
  FilterRows(image, scratch.filtered);
  scratch.compressed.resize(libdeflate_zlib_compress_bound(scratch.compressor.get(), scratch.filtered.size()));
  const size_t compressedBytes =
      libdeflate_zlib_compress(scratch.compressor.get(), scratch.filtered.data(), scratch.filtered.size(),
                               scratch.compressed.data(), scratch.compressed.size());
  if (compressedBytes == 0) return false;
  uint8_t header[HeaderBytes] = {};
  StoreBigEndian(header, static_cast<uint32_t>(image.width));
  StoreBigEndian(header + 4, static_cast<uint32_t>(image.height));
  header[8] = BitDepth;
  header[9] = ColourTypeRgb;  // compression, filter method and interlace stay 0
  if (std::fwrite(PngSignature, 1, sizeof PngSignature, file) != sizeof PngSignature) return false;
  if (!WriteChunk(file, "IHDR", header, sizeof header)) return false;
  for (size_t done = 0; done < compressedBytes; done += MaxChunkBytes) {
    if (!WriteChunk(file, "IDAT", scratch.compressed.data() + done, std::min(MaxChunkBytes, compressedBytes - done))) {
      return false;
    }
  }
  return WriteChunk(file, "IEND", nullptr, 0);
}
}  // namespace

bool WriteFramePng(const std::string& path, const FrameImage& image, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  const bool encoded = EncodePng(file, image);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !flushed || !closed) {
    // A failed write also stops the encoding; only a compressor failure is the encoder's.
    const bool compressorFailed = !encoded && flushed;
    error = "cannot write \"" + path + "\": " + (compressorFailed ? "PNG encoding failed" : std::strerror(writeError));
    return false;
  }
  return true;
}
