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

bool IsPng(const uint8_t* bytes, size_t size) {
  constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G'};
  return size >= sizeof Signature && std::equal(Signature, Signature + sizeof Signature, bytes);
}

uint32_t ReadLittle16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

// stb_image decodes a short TGA without complaint (the missing pixels are left unset or
// read as zeros), so the pixel data is checked to reach the last pixel: by size for raw
// images, by walking the packets of run-length encoded ones.
bool TgaDataComplete(const uint8_t* bytes, size_t size) {
  constexpr size_t HeaderBytes = 18;
  constexpr int RunLengthFlag = 8;  // image types 9..11 are 1..3 run-length encoded
  constexpr uint8_t RunPacketBit = 0x80;
  constexpr uint8_t PacketCountMask = 0x7F;
  if (size < HeaderBytes) return false;
  const uint8_t imageType = bytes[2];
  // stb_image skips the colour map's first-entry field in bytes before reading the map.
  const size_t colourMapBytes =
      bytes[1] ? ReadLittle16(bytes + 3) + ReadLittle16(bytes + 5) * ((bytes[7] + 7u) / 8u) : 0;
  const size_t pixelCount = static_cast<size_t>(ReadLittle16(bytes + 12)) * ReadLittle16(bytes + 14);
  const size_t pixelBytes = (bytes[16] + 7u) / 8u;
  if (pixelBytes == 0) return false;
  size_t offset = HeaderBytes + bytes[0] + colourMapBytes;
  if (!(imageType & RunLengthFlag)) return offset <= size && (size - offset) / pixelBytes >= pixelCount;

  for (size_t pixels = 0; pixels < pixelCount;) {
    if (offset >= size) return false;
    const uint8_t packet = bytes[offset++];
    const size_t count = static_cast<size_t>(packet & PacketCountMask) + 1;
    offset += (packet & RunPacketBit) ? pixelBytes : count * pixelBytes;
    if (offset > size) return false;
    pixels += count;
  }
  return true;
}

// Pictures without an alpha channel: alpha = the brightest of red, green and blue, so
// black is see-through when the picture is blended by its alpha.
void SetAlphaFromColour(uint8_t* pixels, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    uint8_t* p = pixels + i * RgbaBytes;
    p[3] = std::max({p[0], p[1], p[2]});
  }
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
  // stb_image refuses short JPEG and PNG files itself, but not short TGA files. Only JPEG,
  // PNG and TGA are compiled in, so what is neither of the first two is a TGA.
  if (!IsJpeg(bytes, size) && !IsPng(bytes, size) && !TgaDataComplete(bytes, size))
    return Fail(ImageErrorDecodeFailed);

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
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return Fail(ImageErrorFileNotFound);
  if (!S_ISREG(info.st_mode)) return Fail(ImageErrorDecodeFailed);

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
