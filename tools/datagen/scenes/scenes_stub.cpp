// Placeholder until this part of the generator is written.
#include "datagen.h"

int GenerateScenes(const std::filesystem::path&) { return 0; }
