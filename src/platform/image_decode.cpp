// Image decoding on stb_image, limited to the formats the data set uses (JPEG, TGA, PNG).
//
// Units: sizes in pixels; pixel blocks are 4 bytes (R, G, B, A) per pixel, rows top first.
#include "platform/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_names.h"

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS ImageMaxSide
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

constexpr int RgbaBytes = 4;
// A file larger than the biggest picture accepted, stored raw, is not a picture of ours.
constexpr long long MaxImageFileBytes = ImageMaxPixels * RgbaBytes + 1024 * 1024;

int32_t LastError = ImageErrorNone;

TextureImage* Fail(int32_t code) {
  LastError = code;
  return nullptr;
}

// Channels in the file: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA.
bool HasOwnAlpha(int channels) { return channels == 2 || channels == 4; }

bool IsJpeg(const uint8_t* bytes, size_t size) { return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// A JPEG cut short inside its last scan still decodes (the missing part turns grey), so it
// is recognised by the end-of-image marker missing after the last start-of-scan marker.
// Inside entropy-coded data 0xFF is always followed by 0x00 or a restart marker, so both
// markers are found by their two bytes alone.
bool JpegHasEndAfterLastScan(const uint8_t* bytes, size_t size) {
  constexpr uint8_t MarkerPrefix = 0xFF;
  constexpr uint8_t StartOfScan = 0xDA;
  constexpr uint8_t EndOfImage = 0xD9;
  size_t lastScan = 0;
  size_t lastEnd = 0;
  for (size_t i = 0; i + 1 < size; ++i) {
    if (bytes[i] != MarkerPrefix) continue;
    if (bytes[i + 1] == StartOfScan) lastScan = i + 1;
    if (bytes[i + 1] == EndOfImage) lastEnd = i + 1;
  }
  return lastScan != 0 && lastEnd > lastScan;
}

// Pictures without an alpha channel: alpha = the brightest of red, green and blue, so
// black is see-through when the picture is blended by its alpha.
void SetAlphaFromColour(uint8_t* pixels, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    uint8_t* p = pixels + i * RgbaBytes;
    p[3] = std::max({p[0], p[1], p[2]});
  }
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int32_t& error) {
  error = ImageErrorDecodeFailed;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (errno == ENOENT) error = ImageErrorFileNotFound;
    return false;
  }
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok && length > MaxImageFileBytes) {
    error = ImageErrorTooLarge;
    ok = false;
  }
  if (ok) {
    bytes.resize(static_cast<size_t>(length));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace

TextureImage* txLoadMemory(const uint8_t* bytes, size_t size) {
  LastError = ImageErrorNone;
  if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return Fail(ImageErrorDecodeFailed);
  const int length = static_cast<int>(size);

  // The header's size is checked before any pixel memory is allocated.
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    // stb refuses sides above STBI_MAX_DIMENSIONS already while reading the header.
    const std::string reason = stbi_failure_reason() ? stbi_failure_reason() : "";
    return Fail(reason == "too large" ? ImageErrorTooLarge : ImageErrorDecodeFailed);
  }
  if (width <= 0 || height <= 0) return Fail(ImageErrorDecodeFailed);
  if (width > ImageMaxSide || height > ImageMaxSide || static_cast<int64_t>(width) * height > ImageMaxPixels)
    return Fail(ImageErrorTooLarge);
  if (IsJpeg(bytes, size) && !JpegHasEndAfterLastScan(bytes, size)) return Fail(ImageErrorDecodeFailed);

  int decodedWidth = 0, decodedHeight = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &decodedWidth, &decodedHeight, &channels, RgbaBytes);
  if (!pixels) return Fail(ImageErrorDecodeFailed);
  if (decodedWidth != width || decodedHeight != height) {
    stbi_image_free(pixels);
    return Fail(ImageErrorDecodeFailed);
  }

  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  const bool ownAlpha = HasOwnAlpha(channels);
  if (!ownAlpha) SetAlphaFromColour(pixels, pixelCount);

  auto* image = new TextureImage;
  image->ImageWidth = width;
  image->ImageHeight = height;
  image->ImageDataSize = static_cast<int32_t>(pixelCount * RgbaBytes);
  image->ImagePixels = pixels;
  image->ImageAlpha = ownAlpha ? 1 : 0;
  image->ImageOwnedByLibrary = 1;
  return image;
}

TextureImage* txLoad(int, const char* fileName, int) {
  LastError = ImageErrorNone;
  if (!fileName) return Fail(ImageErrorFileNotFound);
  const std::string path = ResolveDataPath(fileName);
  if (!FileExists(path)) return Fail(ImageErrorFileNotFound);

  std::vector<uint8_t> bytes;
  int32_t error = ImageErrorNone;
  if (!ReadWholeFile(path, bytes, error)) return Fail(error);
  return txLoadMemory(bytes.data(), bytes.size());
}

int32_t txGetErrorCode() { return LastError; }

void txFree(TextureImage* image) {
  if (!image) return;
  stbi_image_free(image->ImagePixels);
  delete image;
}
