// Entry of the scene part of the data-set generator.
#include <cstdio>
#include <string>

#include "datagen.h"
#include "scene_parts.h"

int GenerateScenes(const std::filesystem::path& out) {
  std::string error;
  if (!MakeDataFolders(out, error) || !GenerateTerrainScenes(out, error) || !GenerateLabScenes(out, error) || !GenerateGreetsScene(out, error)) {
    std::fprintf(stderr, "vantrelline-datagen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
