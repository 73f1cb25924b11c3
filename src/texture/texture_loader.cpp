// Picture file to OpenGL texture.
//
// Units: sizes in pixels; pixel blocks are RGBA bytes, rows top first (row 0 at t = 0).
#include "texture/texture_loader.h"

#include <array>
#include <cstdio>
#include <cstdlib>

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

bool BuildMipmaps(GLsizei width, GLsizei height, const void* pixels) {
  const GLint result = gluBuild2DMipmaps(GL_TEXTURE_2D, RgbaBytes, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  if (result == 0) return true;
  std::fprintf(stderr, "Texture Loader: building a %dx%d texture failed: %s\n", width, height,
               reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(result))));
  return false;
}

}  // namespace

TextureImage* LoadImageReporting(const std::string& path, const std::string& shownName) {
  TextureImage* image = txLoad(0, path.c_str(), 0);
  const int32_t error = txGetErrorCode();
  if (error == ImageErrorFileNotFound)
    ShowMessageBox(LoaderCaption, FileNotFoundText + shownName, MessageBoxKind::Information);
  if (!image) {
    std::fputs(LoadFailedLine, stdout);
    std::fflush(stdout);
    if (error != ImageErrorFileNotFound)
      std::fprintf(stderr, "Texture Loader: %s: %s\n", shownName.c_str(), txGetErrorReason());
  }
  return image;
}

void CreateTextureFromImage(const TextureImage* image, GLuint& texture) {
  glGenTextures(1, &texture);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  const bool hasPicture = image && image->ImagePixels && image->ImageWidth > 0 && image->ImageHeight > 0;
  if (!hasPicture || !BuildMipmaps(image->ImageWidth, image->ImageHeight, image->ImagePixels))
    BuildMipmaps(PlaceholderSide, PlaceholderSide, PlaceholderPixels().data());
}

void LoadTexture(const std::string& name, GLuint& texture) {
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
