// Image decoding, limited to the formats the data set uses: JPEG (jpeg_decode.h), TGA and
// PNG on stb_image.
//
// Units: sizes in pixels; pixel blocks are 4 bytes (R, G, B, A) per pixel, rows top first.
#include "texture/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/file_read.h"
#include "texture/jpeg_decode.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#ifdef __EMSCRIPTEN__
#define STBI_ONLY_JPEG  // the browser's JPEG decoding (web/jpeg_decode.cpp)
#endif
// Every picture's pixels, whichever decoder made them, are released with std::free.
#define STBI_MALLOC std::malloc
#define STBI_REALLOC std::realloc
#define STBI_FREE std::free
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS ImageMaxSide
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

// A file larger than the biggest picture accepted, stored raw, is not a picture of ours.
constexpr uint64_t MaxImageFileBytes = ImageMaxPixels * RgbaBytes + 1024 * 1024;

struct DecodeErrorState {
  int32_t code = ImageErrorNone;
  std::string reason;
};
DecodeErrorState LastError;

const char* DescribeDecodeError(int32_t code) {
  switch (code) {
    case ImageErrorNone: return "";
    case ImageErrorTooLarge: return "picture too large";
    case ImageErrorNotAFile: return "not a regular file";
    default: return "not a JPEG, TGA or PNG picture, or damaged";
  }
}

TextureImage* Fail(int32_t code) {
  LastError.code = code;
  LastError.reason = DescribeDecodeError(code);
  return nullptr;
}

// A failed stat, open or read: the code for the system's error number, its message as the reason.
TextureImage* FailFromSystem(int number) {
  switch (number) {
    case ENOENT: LastError.code = ImageErrorFileNotFound; break;
    case EACCES:
    case EPERM: LastError.code = ImageErrorNoPermission; break;
    case EISDIR: LastError.code = ImageErrorNotAFile; break;
    case ENAMETOOLONG: LastError.code = ImageErrorNameTooLong; break;
    default: LastError.code = ImageErrorUnreadable; break;
  }
  LastError.reason = std::strerror(number);
  return nullptr;
}

// Channels in the file: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA.
bool HasOwnAlpha(int channels) { return channels == 2 || channels == 4; }

bool IsJpeg(const uint8_t* bytes, size_t size) { return JpegStartEnd(bytes, size) != 0; }

bool IsPng(const uint8_t* bytes, size_t size) {
  constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G'};
  return size >= sizeof Signature && std::equal(Signature, Signature + sizeof Signature, bytes);
}

uint32_t ReadLittle16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

uint32_t ReadBig32(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// stb_image grows its buffer to a chunk's stated length before reading it, so a tiny PNG
// claiming a 2 GB chunk would allocate 2 GB: every chunk must fit in the file, up to IEND.
// An empty image-data chunk before any image data makes it copy zero bytes into a buffer
// it has not allocated yet (a null pointer given to memcpy): such a file is refused too.
bool PngChunksComplete(const uint8_t* bytes, size_t size) {
  constexpr size_t SignatureBytes = 8;
  constexpr size_t ChunkFrameBytes = 12;  // length, type, CRC
  constexpr uint32_t EndChunk = 0x49454E44;  // "IEND"
  constexpr uint32_t ImageDataChunk = 0x49444154;  // "IDAT"
  bool imageData = false;
  for (size_t offset = SignatureBytes; offset + ChunkFrameBytes <= size;) {
    const size_t length = ReadBig32(bytes + offset);
    if (length > size - offset - ChunkFrameBytes) return false;
    const uint32_t type = ReadBig32(bytes + offset + 4);
    if (type == EndChunk) return true;
    if (type == ImageDataChunk) {
      if (length == 0 && !imageData) return false;
      imageData = true;
    }
    offset += ChunkFrameBytes + length;
  }
  return false;
}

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

// The record of a decoded picture; pictures without their own alpha get the alpha rule.
TextureImage* MakeImage(int32_t width, int32_t height, uint8_t* pixels, bool ownAlpha) {
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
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

}  // namespace

TextureImage* txLoadMemory(const uint8_t* bytes, size_t size) {
  LastError = {};
  if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return Fail(ImageErrorDecodeFailed);
  if (IsJpeg(bytes, size)) {
    const JpegImage jpeg = DecodeJpeg(bytes, size);
    if (!jpeg.pixels) return Fail(jpeg.error);
    return MakeImage(jpeg.width, jpeg.height, jpeg.pixels, false);
  }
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
  // Only PNG and TGA are compiled in here, so what is not a PNG is a TGA.
  if (!(IsPng(bytes, size) ? PngChunksComplete(bytes, size) : TgaDataComplete(bytes, size)))
    return Fail(ImageErrorDecodeFailed);

  int decodedWidth = 0, decodedHeight = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &decodedWidth, &decodedHeight, &channels, RgbaBytes);
  if (!pixels) return Fail(ImageErrorDecodeFailed);
  if (decodedWidth != width || decodedHeight != height) {
    std::free(pixels);
    return Fail(ImageErrorDecodeFailed);
  }
  return MakeImage(width, height, pixels, HasOwnAlpha(channels));
}

TextureImage* txLoad(int, const char* fileName, int) {
  LastError = {};
  if (!fileName) return FailFromSystem(ENOENT);
  const std::string path = ResolveDataPath(fileName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return FailFromSystem(errno);
  if (!S_ISREG(info.st_mode)) return Fail(ImageErrorNotAFile);

  std::vector<uint8_t> bytes;
  const int code = ReadWholeFile(path, MaxImageFileBytes, bytes);
  if (code == FileReadTooLarge) return Fail(ImageErrorTooLarge);
  if (code != 0) return FailFromSystem(code);
  return txLoadMemory(bytes.data(), bytes.size());
}

int32_t txGetErrorCode() { return LastError.code; }

const char* txGetErrorReason() { return LastError.reason.c_str(); }

void txFree(TextureImage* image) {
  if (!image) return;
  std::free(image->ImagePixels);
  delete image;
}
