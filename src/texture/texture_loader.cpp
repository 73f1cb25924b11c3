// Picture file to texture.
//
// Units: sizes in pixels; pixel blocks are RGBA bytes, rows top first (row 0 at t = 0).
#include "texture/texture_loader.h"

#include <array>
#include <cstdlib>

namespace {

// The stand-in for a picture that could not be loaded: mid grey, alpha by the rule for
// pictures without an alpha channel (alpha = brightest colour).
constexpr int PlaceholderSide = 8;
constexpr uint8_t PlaceholderGrey = 128;

const std::array<uint8_t, PlaceholderSide * PlaceholderSide * RgbaBytes>& PlaceholderPixels() {
  static const auto pixels = [] {
    std::array<uint8_t, PlaceholderSide * PlaceholderSide * RgbaBytes> grey{};
    grey.fill(PlaceholderGrey);
    return grey;
  }();
  return pixels;
}

}  // namespace

TextureImage* DecodePicture(const std::string& path, const std::string& shownName,
                            std::optional<PictureFailure>& failure) {
  TextureImage* image = txLoad(0, path.c_str(), 0);
  if (image) {
    failure.reset();
  } else {
    failure = PictureFailure{shownName, txGetErrorCode(), txGetErrorReason()};
  }
  return image;
}

void CreateTextureFromImage(const TextureImage* image, TextureHandle& texture) {
  const bool hasPicture = image && image->ImagePixels && image->ImageWidth > 0 && image->ImageHeight > 0;
  texture = hasPicture ? CreateTexture(image->ImagePixels, image->ImageWidth, image->ImageHeight, RgbaBytes) : 0;
  if (texture == 0) texture = CreateTexture(PlaceholderPixels().data(), PlaceholderSide, PlaceholderSide, RgbaBytes);
}

std::optional<PictureFailure> LoadTexture(const std::string& name, TextureHandle& texture) {
  std::optional<PictureFailure> failure;
  TextureImage* image = DecodePicture(name, name, failure);
  CreateTextureFromImage(image, texture);
  FreeImage(image);
  return failure;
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
