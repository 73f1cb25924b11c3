// Operations around loaded scenes: material textures, borrowing another scene's camera,
// finding and hiding objects by name, and the text dump.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/scene_model.h"
#include "texture/texture_loader.h"

constexpr int32_t ObjectNotFound = 65535;  // FindObject's answer for a missing name

// Every material gets a texture from directory + "\" + TextureFile, and its AlphaMode from
// the picture (1 when the file has its own alpha channel). Returns the pictures that could
// not be loaded (named by TextureFile), in material order; those got the placeholder.
[[nodiscard]] std::vector<PictureFailure> LoadSceneTextures(Scene& scene, const std::string& directory);
// The target takes the source's projection values and shares its camera arrays.
void CopyCamera(Scene& target, const Scene& source);
int32_t FindObject(const Scene& scene, const std::string& name);  // last match, or ObjectNotFound
void HideObject(Scene& scene, const std::string& name);           // every match
void ShowObject(Scene& scene, const std::string& name);
// One value per line: " Header", " Materials", " Objects", " Camerakeys", "Scene dumped".
void DumpScene(const Scene& scene, FILE* out = stdout);
// LoadScene + DumpScene to standard output; returns 0, or the loader's code when the file
// cannot be read (nothing is dumped then).
[[nodiscard]] int32_t DumpSceneFile(const std::string& path);
