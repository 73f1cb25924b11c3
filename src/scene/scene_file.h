// The scene file format (".3dv"): little-endian, no padding. A 290-byte header, 530-byte
// material records, one block per object (a 290-byte fixed part, then its arrays), then
// the camera eye and target tracks. See scene_file.cpp for the byte layout.
//
// Every count is checked against the bytes that remain before anything is allocated: a
// negative count, or one that asks for more bytes than the file holds, is a short file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exit_codes.h"  // SceneErrorShortFile, SceneErrorWriteFailed, SceneErrorTooLarge
#include "scene/scene_model.h"

// The largest scene file read: 64 MiB holds nearly two million faces, far more than
// immediate-mode drawing shows at a frame rate (the bundled scenes are under 1 MiB); the
// bound keeps a huge or endless input (a sparse file, a stream that never ends) from
// exhausting memory.
constexpr uint64_t SceneFileMaxBytes = uint64_t{64} << 20;
constexpr size_t SceneHeaderBytes = 290;
constexpr size_t MaterialRecordBytes = 530;
constexpr size_t ObjectFixedBytes = 290;
constexpr size_t VectorKeyBytes = 16;
constexpr double NearPlaneLoadOffset = 0.0001;  // added to NearPlane by the loader; the sum is rounded to float32

// Reads `fileName` (player spelling, see ResolveDataPath) into `scene`: a regular file or
// any stream (pipe, FIFO, /dev/stdin), read to its end. Returns 0, or the code of the
// failure, which the caller reports as "Runtime error N" and ends the program with: the
// system's error code when the file cannot be opened (2 when it does not exist), 100 for a
// short file, 102 for a file over SceneFileMaxBytes. The scene is empty after a failure.
// Out-of-range indices are reported on standard error and marked (see SceneObject).
[[nodiscard]] int32_t LoadScene(Scene& scene, const std::string& fileName);

// The same from bytes: returns 0, or 100 for a short file. `sourceName` names the file in
// index reports.
int32_t ParseSceneBytes(Scene& scene, const uint8_t* bytes, size_t size, const std::string& sourceName);

// Writes the scene (format bytes 0 and 1 first) to exactly `fileName`, "\" turned into "/"
// but letter case kept (no lookup of an existing file). Returns 0, or the code of the failure
// as LoadScene does: the system's code when the file cannot be created, 101 for a write
// that cannot complete.
[[nodiscard]] int32_t SaveScene(const Scene& scene, const std::string& fileName);

// The bytes SaveScene would write.
std::string SerializeScene(const Scene& scene);

// Fills both camera tangent arrays from the tracks (T = (K[i+1] - K[i-1]) / 6, one-sided
// at the ends). Requires both camera counts greater than 0.
void BuildCameraTangents(Scene& scene);
