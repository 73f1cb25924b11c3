// Picture file to texture.
//
// Units: sizes in pixels; pixel blocks are RGBA bytes, rows top first (row 0 at t = 0).
#include "texture/texture_loader.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/exit_codes.h"
#include "platform/message_box.h"

namespace {

constexpr const char* LoaderCaption = "Texture Loader Error Message";
constexpr const char* FileNotFoundText = "File not found : ";
constexpr const char* LoadFailedLine = " ERROR \n";

// The stand-in for a picture that could not be loaded: mid grey, alpha by the rule for
// pictures without an alpha channel (alpha = brightest colour).
constexpr int PlaceholderSide = 8;
constexpr uint8_t PlaceholderGrey = 128;
constexpr int RgbaBytes = 4;

const std::array<uint8_t, PlaceholderSide * PlaceholderSide * RgbaBytes>& PlaceholderPixels() {
  static const auto pixels = [] {
    std::array<uint8_t, PlaceholderSide * PlaceholderSide * RgbaBytes> grey{};
    grey.fill(PlaceholderGrey);
    return grey;
  }();
  return pixels;
}

}  // namespace

TextureImage* LoadImageReporting(const std::string& path, const std::string& shownName) {
  TextureImage* image = txLoad(0, path.c_str(), 0);
  const int32_t error = txGetErrorCode();
  // Loading goes on after the box; a signal while it is open is a quit.
  if (error == ImageErrorFileNotFound)
    ShowMessageBox(LoaderCaption, FileNotFoundText + shownName, MessageBoxKind::Information, ExitTimelineEnd);
  if (!image) {
    std::fputs(LoadFailedLine, stdout);
    std::fflush(stdout);
    if (error != ImageErrorFileNotFound)
      std::fprintf(stderr, "Texture Loader: %s: %s\n", shownName.c_str(), txGetErrorReason());
  }
  return image;
}

void CreateTextureFromImage(const TextureImage* image, TextureHandle& texture) {
  const bool hasPicture = image && image->ImagePixels && image->ImageWidth > 0 && image->ImageHeight > 0;
  texture = hasPicture ? CreateTexture(image->ImagePixels, image->ImageWidth, image->ImageHeight, RgbaBytes) : 0;
  if (texture == 0) texture = CreateTexture(PlaceholderPixels().data(), PlaceholderSide, PlaceholderSide, RgbaBytes);
}

void LoadTexture(const std::string& name, TextureHandle& texture) {
  TextureImage* image = LoadImageReporting(name, name);
  CreateTextureFromImage(image, texture);
  FreeImage(image);
}

void FreeImage(TextureImage* image) {
  if (!image) return;
  if (image->ImageOwnedByLibrary == 1) {
    txFree(image);
    return;
  }
  std::free(image->ImagePixels);
  *image = TextureImage{};
}
