// Feeds arbitrary bytes to the picture decoder the texture loader uses (JPEG, TGA, PNG).
#include <cstddef>
#include <cstdint>

#include "texture/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (TextureImage* image = txLoadMemory(data, size)) txFree(image);
  return 0;
}
