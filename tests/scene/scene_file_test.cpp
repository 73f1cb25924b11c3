#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

#include "scene/scene_file.h"
#include "scene_fixtures.h"

// Sanitizer runtimes own operator new themselves; under them the allocation probe below
// is left out and only the parse result is checked.
#if defined(__SANITIZE_ADDRESS__)
#define SCENE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCENE_TEST_UNDER_ASAN 1
#endif
#endif

// The largest single allocation since the last reset: shows that an absurd count in a
// small file is refused before memory is requested for it.
static std::atomic<size_t> LargestAllocation{0};

#ifndef SCENE_TEST_UNDER_ASAN
constexpr bool AllocationProbed = true;

void* operator new(size_t size) {
  size_t seen = LargestAllocation.load();
  while (size > seen && !LargestAllocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line so the compiler does not pair the malloc above with these frees.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
#else
constexpr bool AllocationProbed = false;
#endif

namespace {

constexpr size_t NearPlaneOffset = 274;
constexpr size_t ObjectCountOffset = 266;
constexpr size_t FirstMaterialOffset = SceneHeaderBytes;

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vantrelline_scene_" + name)).string();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t Parse(Scene& scene, const std::string& bytes) {
  return ParseSceneBytes(scene, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.3dv");
}

void PutI32(std::string& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST(SceneFile, RoundTripIsByteIdenticalExceptTheNearPlane) {
  const Scene original = MakeFixtureScene();
  const std::string first = SerializeScene(original);

  Scene loaded;
  ASSERT_EQ(Parse(loaded, first), 0);
  EXPECT_EQ(loaded.NearPlane, static_cast<float>(static_cast<double>(original.NearPlane) + 0.0001));
  EXPECT_EQ(loaded.Objects[1].TexCoordCount(), 5);  // kept, though no coordinates follow
  EXPECT_TRUE(loaded.Objects[1].TexCoords.empty());
  EXPECT_TRUE(loaded.Objects[1].TFaces.empty());
  for (const SceneObject& object : loaded.Objects) {
    EXPECT_EQ(object.Visible, 1);
    EXPECT_TRUE(object.FaceValid.empty());
    EXPECT_TRUE(object.MaterialValid);
  }

  std::string second = SerializeScene(loaded);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_NE(second.substr(NearPlaneOffset, 4), first.substr(NearPlaneOffset, 4));
  second.replace(NearPlaneOffset, 4, first.substr(NearPlaneOffset, 4));
  EXPECT_EQ(second, first);
}

TEST(SceneFile, WriterLayout) {
  Scene empty;
  const std::string bytes = SerializeScene(empty);
  ASSERT_EQ(bytes.size(), SceneHeaderBytes);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);

  Scene camera = MakeCameraScene({{0, 0, 0, 0}, {10, 1, 2, 3}, {20, 4, 5, 6}}, {{0, 9, 9, 9}});
  EXPECT_EQ(SerializeScene(camera).size(), SceneHeaderBytes + VectorKeyBytes * 4);

  // A name is cut to 255 characters; the bytes after it are zero.
  Scene named;
  named.Name = std::string(300, 'n');
  named.Materials.resize(1);
  named.Materials[0].Name = "ab";
  const std::string withName = SerializeScene(named);
  EXPECT_EQ(static_cast<uint8_t>(withName[2]), 255);
  EXPECT_EQ(withName.substr(3, 255), std::string(255, 'n'));
  EXPECT_EQ(withName[FirstMaterialOffset], 2);
  EXPECT_EQ(withName.substr(FirstMaterialOffset + 3, 253), std::string(253, '\0'));
}

TEST(SceneFile, ReaderIgnoresFormatBytesAndBuildsTangents) {
  std::string bytes = SerializeScene(MakeCameraScene({{0, 0, 0, 0}, {10, 6, 12, 0}, {20, 18, 0, 6}}, {{5, 1, 2, 3}}));
  bytes[0] = '\xff';
  bytes[1] = '\x7f';
  Scene scene;
  ASSERT_EQ(Parse(scene, bytes), 0);
  EXPECT_EQ(scene.NearPlane, 0.0001f);
  const std::vector<Vec3>& eye = *scene.CamPositionTangents;
  ASSERT_EQ(eye.size(), 3u);
  EXPECT_FLOAT_EQ(eye[0].x, 1.0f);  // (K1 - K0) / 6
  EXPECT_FLOAT_EQ(eye[0].y, 2.0f);
  EXPECT_FLOAT_EQ(eye[1].x, 3.0f);  // (K2 - K0) / 6
  EXPECT_FLOAT_EQ(eye[1].z, 1.0f);
  EXPECT_FLOAT_EQ(eye[2].x, 2.0f);  // (K2 - K1) / 6
  EXPECT_FLOAT_EQ(eye[2].y, -2.0f);
  EXPECT_EQ(scene.CamTargetTangents->size(), 1u);

  // Only one track with keys: both tangent arrays sized by their counts, none computed.
  ASSERT_EQ(Parse(scene, SerializeScene(MakeCameraScene({{0, 0, 0, 0}, {10, 6, 6, 6}}, {}))), 0);
  ASSERT_EQ(scene.CamPositionTangents->size(), 2u);
  EXPECT_EQ(scene.CamPositionTangents->at(0).x, 0.0f);
  EXPECT_TRUE(scene.CamTargetTangents->empty());
}

TEST(SceneFile, EveryTruncationIsAShortFile) {
  const std::string bytes = SerializeScene(MakeFixtureScene());
  Scene scene;
  for (size_t size = 0; size < bytes.size(); ++size) {
    ASSERT_EQ(Parse(scene, bytes.substr(0, size)), SceneErrorShortFile) << "size " << size;
    EXPECT_EQ(scene.ObjectCount(), 0);
  }
}

TEST(SceneFile, AbsurdCountsAreShortFilesWithoutAllocating) {
  const std::string good = SerializeScene(MakeFixtureScene());
  const size_t firstObject = SceneHeaderBytes + 2 * MaterialRecordBytes;
  const struct {
    const char* what;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"material count", 262, 2000000000},
      {"negative material count", 262, -1},
      {"object count", ObjectCountOffset, 2000000000},
      {"negative object count", ObjectCountOffset, -5},
      {"camera eye count", 282, 0x7fffffff},
      {"vertex count", firstObject + 256, 2000000000},
      {"negative vertex count", firstObject + 256, -1},
      {"face count", firstObject + 268, 1000000000},
      {"rotate key count", firstObject + 280, 400000000},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    PutI32(bytes, c.offset, c.value);
    Scene scene;
    LargestAllocation = 0;
    EXPECT_EQ(Parse(scene, bytes), SceneErrorShortFile) << c.what;
    if (AllocationProbed) {
      EXPECT_LT(LargestAllocation.load(), size_t{64} * 1024) << c.what;
    }
  }
}

TEST(SceneFile, BadIndicesAreReportedOncePerObjectAndKind) {
  Scene built = MakeFixtureScene();
  SceneObject& first = built.Objects[0];
  first.Faces[1].Corners[2] = first.VertexCount();  // one past the end
  first.TFaces[0].Corners[0] = -1;                 // both faces also bad in texture coordinates
  first.TFaces[1].Corners[1] = 9;
  built.Objects[1].MaterialIndex = 7;

  Scene scene;
  testing::internal::CaptureStderr();
  ASSERT_EQ(Parse(scene, SerializeScene(built)), 0);
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_EQ(scene.Objects[0].FaceValid, (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(scene.Objects[0].MaterialValid);
  EXPECT_FALSE(scene.Objects[1].MaterialValid);
  EXPECT_EQ(report,
            "test.3dv: object 0 \"quad\": face 1 uses vertex index 4 outside 0..3; 1 face(s) with a bad vertex index "
            "are not drawn\n"
            "test.3dv: object 0 \"quad\": face 0 uses texture coordinate index -1 outside 0..3; 2 face(s) with a bad "
            "texture coordinate index are not drawn\n"
            "test.3dv: object 1 \"strip\": material index 7 outside 0..1; the object is not drawn\n");
}

// Failures come back as their codes, and a failed load leaves the scene empty.
TEST(SceneFile, FailuresReturnTheirCode) {
  const std::string shortPath = TempPath("short.3dv");
  const std::string bytes = SerializeScene(MakeFixtureScene());
  WriteFileBytes(shortPath, bytes.substr(0, bytes.size() - 1));
  for (const auto& [path, code] : {std::pair{TempPath("missing.3dv"), 2}, std::pair{shortPath, 100}}) {
    Scene scene = MakeFixtureScene();
    EXPECT_EQ(LoadScene(scene, path), code) << path;
    EXPECT_EQ(scene.ObjectCount(), 0) << path;
  }
  EXPECT_EQ(SaveScene(MakeFixtureScene(), TempPath("no_such_folder/x.3dv")), 2);
  EXPECT_EQ(SaveScene(MakeFixtureScene(), "/dev/full"), 101);
  std::remove(shortPath.c_str());
}

// A pipe fed by a thread: the file has no size to ask for and may arrive in pieces.
TEST(SceneFile, LoadsFromAPipe) {
  std::string bytes = SerializeScene(MakeFixtureScene());
  bytes.append(300 * 1024, '\x5a');  // ignored tail, larger than a pipe's buffer
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t put = write(ends[1], bytes.data() + done, std::min<size_t>(bytes.size() - done, 4000));
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    close(ends[1]);
  });
  Scene scene;
  EXPECT_EQ(LoadScene(scene, "/dev/fd/" + std::to_string(ends[0])), 0);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(scene.ObjectCount(), 2);
  EXPECT_EQ(scene.Objects[1].Name, "strip");
  EXPECT_EQ(scene.CamPositionKeys->size(), MakeFixtureScene().CamPositionKeys->size());
}

// More than the loader holds, as a regular file whose size says so and as an endless
// stream: refused with its own code, before or while reading, never by running out of memory.
TEST(SceneFile, FilesOverTheBoundFailWith102) {
  const std::string sparsePath = TempPath("sparse.3dv");
  {
    std::ofstream(sparsePath, std::ios::binary).put('\0');
  }
  std::filesystem::resize_file(sparsePath, uint64_t{64} << 30);  // 64 GB, no blocks on disk
  Scene scene;
  for (const std::string& path : {sparsePath, std::string("/dev/zero")}) {
    EXPECT_EQ(LoadScene(scene, path), SceneErrorTooLarge) << path;
  }
  std::remove(sparsePath.c_str());
}

// A scene followed by zeros up to `size` bytes, through a pipe fed by a thread: a stream
// with no size to ask for, counted as it arrives.
int32_t LoadPaddedThroughPipe(Scene& scene, const std::string& bytes, uint64_t size) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  std::thread writer([&] {
    const std::string zeros(64 * 1024, '\0');
    for (uint64_t done = 0; done < size;) {
      const char* from = done < bytes.size() ? bytes.data() + done : zeros.data();
      const uint64_t left = done < bytes.size() ? bytes.size() - done : size - done;
      const ssize_t put = write(ends[1], from, static_cast<size_t>(std::min<uint64_t>(left, zeros.size())));
      if (put <= 0) break;
      done += static_cast<uint64_t>(put);
    }
    close(ends[1]);
  });
  const int32_t code = LoadScene(scene, "/dev/fd/" + std::to_string(ends[0]));
  writer.join();
  close(ends[0]);
  return code;
}

int32_t LoadPaddedFile(Scene& scene, const std::string& bytes, uint64_t size) {
  const std::string path = TempPath("padded.3dv");
  WriteFileBytes(path, bytes);
  std::filesystem::resize_file(path, size);  // the zeros take no blocks on disk
  const int32_t code = LoadScene(scene, path);
  std::remove(path.c_str());
  return code;
}

// Exactly at the bound a scene (with an ignored tail) loads; one byte more is refused,
// whether the size is known before reading or only counted while reading.
TEST(SceneFile, TheBoundIsExactlySceneFileMaxBytes) {
  const std::string bytes = SerializeScene(MakeFixtureScene());
  const struct {
    const char* what;
    int32_t (*load)(Scene&, const std::string&, uint64_t);
  } forms[] = {{"regular file", LoadPaddedFile}, {"pipe", LoadPaddedThroughPipe}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    Scene scene;
    EXPECT_EQ(form.load(scene, bytes, SceneFileMaxBytes), 0);
    EXPECT_EQ(scene.ObjectCount(), 2);
    EXPECT_EQ(form.load(scene, bytes, SceneFileMaxBytes + 1), SceneErrorTooLarge);
  }
}

// A save goes to exactly the name given, whatever files differ from it only in letter case.
TEST(SceneFile, SaveWritesTheExactName) {
  const std::filesystem::path folder = TempPath("save_folder");
  std::filesystem::create_directories(folder);
  const std::string other = (folder / "FOO.3dv").string();
  WriteFileBytes(other, "keep");
  const std::string bytes = SerializeScene(MakeFixtureScene());
  const struct {
    std::string name;     // as passed to SaveScene
    std::string written;  // the file that must hold the scene
  } cases[] = {
      {(folder / "foo.3dv").string(), (folder / "foo.3dv").string()},
      {folder.string() + "\\bar.3dv", (folder / "bar.3dv").string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveScene(MakeFixtureScene(), c.name), 0) << c.name;
    EXPECT_TRUE(ReadFileBytes(c.written) == bytes) << c.name;
  }
  EXPECT_EQ(ReadFileBytes(other), "keep");
  std::filesystem::remove_all(folder);
}

TEST(SceneFile, SaveThenLoadThroughFiles) {
  const std::string path = TempPath("saved.3dv");
  ASSERT_EQ(SaveScene(MakeFixtureScene(), path), 0);
  Scene scene;
  ASSERT_EQ(LoadScene(scene, path), 0);
  EXPECT_EQ(scene.ObjectCount(), 2);
  EXPECT_EQ(scene.Objects[0].Name, "quad");
  std::remove(path.c_str());
}

}  // namespace
