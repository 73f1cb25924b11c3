// Feeds arbitrary bytes to the scene file parser: it must never crash, read outside the
// input or allocate more than the input can justify.
#include <cstddef>
#include <cstdint>

#include "scene/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene scene;
  ParseSceneBytes(scene, data, size, "fuzz.3dv");
  return 0;
}
