// Picture file to texture: decode (image_decode.h), report failures, make the
// texture with its whole mip chain (render/render.h), release the decoded image.
// A picture that cannot be loaded still gets a valid texture: a small grey placeholder.
#pragma once

#include <string>

#include "texture/image_decode.h"
#include "render/render.h"

// Loads `name` (relative to the working directory, "\" separators allowed).
void LoadTexture(const std::string& name, TextureHandle& texture);

// Decodes `path`, reporting failures as LoadTexture does: on a missing file the box
// "File not found : " + shownName (caption "Texture Loader Error Message"), then for
// every failed load the line " ERROR " on standard output and, unless the file is missing,
// the name and the reason (txGetErrorReason) on standard error. Null when it failed.
TextureImage* LoadImageReporting(const std::string& path, const std::string& shownName);

// The texture of the image (4 components), or of the placeholder when image is null or
// empty.
void CreateTextureFromImage(const TextureImage* image, TextureHandle& texture);

// Releases an image from txLoad, or empties one the program filled itself (its pixel
// block allocated with std::malloc); null is fine.
void FreeImage(TextureImage* image);
