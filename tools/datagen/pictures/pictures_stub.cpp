// Placeholder until this part of the generator is written.
#include "datagen.h"

int GeneratePictures(const std::filesystem::path&) { return 0; }
