// Feeds arbitrary bytes to the scene file parser: it must never crash, read outside the
// input or allocate more than the input can justify. A scene that parses is then dumped
// as text and animated, as the player would use it.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"
#include "scene/scene_utils.h"

namespace {

// Frames sampled on every track: before, inside and after the usual 0..990 range, and
// values whose conversion to an integer frame would overflow.
constexpr float SampleFrames[] = {-1e30f, -1.0f, 0.0f, 0.5f, 333.3f, 990.0f, 1e9f, 1e30f};
// Objects animated per input, enough for every seed while keeping runs fast.
constexpr int32_t MaxAnimatedObjects = 64;

FILE* NullOutput() {
  static FILE* output = std::fopen("/dev/null", "w");
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene scene;
  if (ParseSceneBytes(scene, data, size, "fuzz.3dv") != 0) return 0;
  if (FILE* output = NullOutput()) DumpScene(scene, output);
  for (float frame : SampleFrames) {
    Vec3 eye, target;
    EvaluateCamera(scene, frame, eye, target);
    for (int32_t object = 0; object < scene.ObjectCount() && object < MaxAnimatedObjects; ++object)
      InterpolateObjectPosition(scene, object, frame);
  }
  return 0;
}
