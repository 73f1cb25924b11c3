// Image decoding behind the three operations of the original image library, on
// stb_image: JPEG, TGA and PNG into 8-bit RGBA, the first row the top row of the picture.
// Pictures without their own alpha channel get alpha = max(red, green, blue), so black is
// see-through when blended by alpha; ImageAlpha is 1 only for files with an alpha channel.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int RgbaBytes = 4;  // bytes per pixel of every decoded picture: R, G, B, A

struct TextureImage {
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t Unused = 0;             // never read; cleared by FreeImage
  int32_t ImageDataSize = 0;      // bytes in ImagePixels
  uint8_t* ImagePixels = nullptr; // RGBA rows, top row first
  uint8_t ImageAlpha = 0;         // 1: the file has its own alpha channel
  int32_t ImageOwnedByLibrary = 0;// 1: release with txFree
};

constexpr int32_t ImageErrorNone = 0;
constexpr int32_t ImageErrorDecodeFailed = -1;
constexpr int32_t ImageErrorTooLarge = -2;
// The file cannot be read. -1000 only when it does not exist (no such file or folder);
// the other system failures each have their own code.
constexpr int32_t ImageErrorFileNotFound = -1000;
constexpr int32_t ImageErrorNoPermission = -1001;  // the file or a folder on its path
constexpr int32_t ImageErrorNotAFile = -1002;      // a folder, device or pipe
constexpr int32_t ImageErrorNameTooLong = -1003;
constexpr int32_t ImageErrorUnreadable = -1004;    // any other system error (loop of links, I/O error, ...)

// Largest picture accepted, per side and in total pixels: a header that claims more is
// refused before any pixel memory is allocated.
constexpr int32_t ImageMaxSide = 16384;
constexpr int64_t ImageMaxPixels = 32LL * 1024 * 1024;

// Decodes a data file (name as the player spells it, see ResolveDataPath); null on failure,
// with the reason in txGetErrorCode(). The first and last arguments are always 0.
TextureImage* txLoad(int reserved, const char* fileName, int flags);
// The same from bytes in memory (fuzzing, tests).
TextureImage* txLoadMemory(const uint8_t* bytes, size_t size);
int32_t txGetErrorCode();
// The last failure in words: the system's message for the file errors, else what was
// wrong with the picture. Empty after a success.
const char* txGetErrorReason();
void txFree(TextureImage* image);
