// Picture file to texture: decode (texture/image_decode.h), make the texture with its whole
// mip chain (render/render.h), release the decoded image. A picture that cannot be loaded
// still gets a valid texture, a small grey placeholder, and the failure is returned for the
// application to report; the loader itself tells the user nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "render/render.h"
#include "texture/image_decode.h"

// Why a picture could not be loaded.
struct PictureFailure {
  std::string name;    // the file as the caller names it
  int32_t code = 0;    // txGetErrorCode(); ImageErrorFileNotFound when the file does not exist
  std::string reason;  // txGetErrorReason()
};

// Loads `name` (relative to the working directory, "\" separators allowed) into a new
// texture, bound with texturing on; the failure when the placeholder took its place.
[[nodiscard]] std::optional<PictureFailure> LoadTexture(const std::string& name, TextureHandle& texture);

// Decodes `path`; null, with `failure` naming `shownName`, when it cannot.
TextureImage* DecodePicture(const std::string& path, const std::string& shownName,
                            std::optional<PictureFailure>& failure);

// The texture of the image (4 components), or of the placeholder when image is null or
// empty.
void CreateTextureFromImage(const TextureImage* image, TextureHandle& texture);

// Releases an image from txLoad, or empties one the program filled itself (its pixel
// block allocated with std::malloc); null is fine.
void FreeImage(TextureImage* image);
