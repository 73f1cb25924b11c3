// Image decoding on stb_image, limited to the formats the data set uses (JPEG, TGA, PNG).
//
// Units: sizes in pixels; pixel blocks are 4 bytes (R, G, B, A) per pixel, rows top first.
#include "platform/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/file_read.h"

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

// Where a JPEG's first marker ends, 0 when the bytes do not start as a JPEG. Like the
// decoder, this accepts fill bytes (0xFF) before the start-of-image marker.
size_t JpegStart(const uint8_t* bytes, size_t size) {
  constexpr uint8_t Prefix = 0xFF, StartOfImage = 0xD8;
  if (size == 0 || bytes[0] != Prefix) return 0;
  size_t pos = 1;
  while (pos < size && bytes[pos] == Prefix) ++pos;
  return pos < size && bytes[pos] == StartOfImage ? pos + 1 : 0;
}

bool IsJpeg(const uint8_t* bytes, size_t size) { return JpegStart(bytes, size) != 0; }

bool IsPng(const uint8_t* bytes, size_t size) {
  constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G'};
  return size >= sizeof Signature && std::equal(Signature, Signature + sizeof Signature, bytes);
}

uint32_t ReadLittle16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

uint32_t ReadBig16(const uint8_t* bytes) { return (uint32_t(bytes[0]) << 8) | bytes[1]; }

uint32_t ReadBig32(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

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

  size_t pos = JpegStart(bytes, size);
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

// stb_image grows its buffer to a chunk's stated length before reading it, so a tiny PNG
// claiming a 2 GB chunk would allocate 2 GB: every chunk must fit in the file, up to IEND.
bool PngChunksComplete(const uint8_t* bytes, size_t size) {
  constexpr size_t SignatureBytes = 8;
  constexpr size_t ChunkFrameBytes = 12;  // length, type, CRC
  constexpr uint32_t EndChunk = 0x49454E44;  // "IEND"
  for (size_t offset = SignatureBytes; offset + ChunkFrameBytes <= size;) {
    const size_t length = ReadBig32(bytes + offset);
    if (length > size - offset - ChunkFrameBytes) return false;
    if (ReadBig32(bytes + offset + 4) == EndChunk) return true;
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

}  // namespace

TextureImage* txLoadMemory(const uint8_t* bytes, size_t size) {
  LastError = {};
  if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return Fail(ImageErrorDecodeFailed);
  const int length = static_cast<int>(size);

  if (IsJpeg(bytes, size) && !JpegHuffmanTablesValid(bytes, size)) return Fail(ImageErrorDecodeFailed);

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
  // stb_image refuses short JPEG files itself. Only JPEG, PNG and TGA are compiled in, so
  // what is neither of the first two is a TGA.
  if (!IsJpeg(bytes, size) && !(IsPng(bytes, size) ? PngChunksComplete(bytes, size) : TgaDataComplete(bytes, size)))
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
  stbi_image_free(image->ImagePixels);
  delete image;
}
