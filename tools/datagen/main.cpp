// vantrelline-datagen: writes one part of the bundled data set into a folder.
//   vantrelline-datagen scenes|pictures|music OUTDIR
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "datagen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantrelline-datagen scenes|pictures|music OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[2];
  if (std::strcmp(argv[1], "scenes") == 0) return GenerateScenes(out);
  if (std::strcmp(argv[1], "pictures") == 0) return GeneratePictures(out);
  if (std::strcmp(argv[1], "music") == 0) return GenerateMusic(out);
  std::fprintf(stderr, "vantrelline-datagen: unknown part '%s'\n", argv[1]);
  return 2;
}
