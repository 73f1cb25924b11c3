// Picture file to OpenGL texture: decode (platform/image_decode.h), report failures,
// build a full mipmap chain with trilinear filtering, release the decoded image.
// A picture that cannot be loaded still gets a valid texture: a small grey placeholder.
#pragma once

#include <string>

#include "platform/gl.h"
#include "platform/image_decode.h"

// Loads `name` (relative to the working directory, "\" separators allowed). On return the
// new texture is bound to GL_TEXTURE_2D and texturing is enabled.
void LoadTexture(const std::string& name, GLuint& texture);

// Decodes `path`, reporting failures as LoadTexture does: on a missing file the box
// "File not found : " + shownName (caption "Texture Loader Error Message"), then for
// every failed load the line " ERROR " on standard output and, unless the file is missing,
// the name and the reason (txGetErrorReason) on standard error. Null when it failed.
TextureImage* LoadImageReporting(const std::string& path, const std::string& shownName);

// glGenTextures, enable and bind, filters, gluBuild2DMipmaps of the image (4 components)
// or of the placeholder when image is null.
void CreateTextureFromImage(const TextureImage* image, GLuint& texture);

// Releases an image from txLoad, or empties one the program filled itself (its pixel
// block allocated with std::malloc); null is fine.
void FreeImage(TextureImage* image);
