// Scene file reader and writer. The whole file is read into memory once (its size bounds
// every allocation) and parsed with a cursor that checks each read against the end.
//
// Byte layout (little-endian, no padding):
//   header, 290 bytes: 2 format bytes (written 0, 1; ignored on read), Name (256),
//     Reserved, MaterialCount, ObjectCount (int32), FieldOfView, NearPlane, FarPlane
//     (float32), CamPositionCount, CamTargetCount (int32)
//   material, 530 bytes: Name (256), TextureFile (256), AdditiveLevel (f32),
//     TextureName (u32), UScale, VScale (f32), AlphaMode (u8), Textured (u8)
//   object: Name (256), VertexCount, CVertexCount, TexCoordCount, FaceCount,
//     MaterialIndex, PositionKeyCount, RotateKeyCount, ScaleKeyCount (int32),
//     HasTexCoords, HasCVertices (u8); then Vertices (12 each), TexCoords (8, if
//     HasTexCoords), CVertices (12, if HasCVertices), Faces (12), TFaces (12, if
//     HasTexCoords), CFaces (12, if HasCVertices), PositionKeys (16), RotateKeys (20),
//     ScaleKeys (16)
//   camera: CamPositionKeys (16 each), CamTargetKeys (16 each); anything after is ignored
//   name: a length byte, the characters, zeros up to 256 bytes
#include "scene/scene_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/file_names.h"
#include "base/file_read.h"

namespace {

// The bits of a 32-bit value as another type (std::bit_cast, which the browser build's
// library lacks).
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

constexpr size_t NameBytes = 256;
constexpr size_t Vec3Bytes = 12;
constexpr size_t TexCoordBytes = 8;
constexpr size_t FaceBytes = 12;
constexpr size_t RotateKeyBytes = 20;
constexpr uint8_t FormatByte1 = 0;
constexpr uint8_t FormatByte2 = 1;
constexpr size_t FormatBytes = 2;

// Reads little-endian values from a byte range. A read past the end marks the cursor
// failed and yields zeros; Holds() is asked before any array is allocated.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* bytes, size_t size) : at_(bytes), end_(bytes + size) {}

  bool Failed() const { return failed_; }

  // True when `count` elements of `elementBytes` each are still in the file.
  bool Holds(int32_t count, size_t elementBytes) {
    if (count < 0 || static_cast<size_t>(count) > Remaining() / elementBytes) failed_ = true;
    return !failed_;
  }

  void Skip(size_t n) { Take(n); }

  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }

  uint32_t U32() {
    const uint8_t* p = Take(4);
    if (!p) return 0;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }

  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() { return BitCast<float>(U32()); }

  SceneName Name() {
    const uint8_t* p = Take(NameBytes);
    if (!p) return {};
    return SceneName(reinterpret_cast<const char*>(p + 1), p[0]);
  }

 private:
  size_t Remaining() const { return static_cast<size_t>(end_ - at_); }

  const uint8_t* Take(size_t n) {
    if (failed_ || n > Remaining()) {
      failed_ = true;
      return nullptr;
    }
    const uint8_t* p = at_;
    at_ += n;
    return p;
  }

  const uint8_t* at_;
  const uint8_t* end_;
  bool failed_ = false;
};

void ReadElement(ByteCursor& in, Vec3& v) {
  v.x = in.F32();
  v.y = in.F32();
  v.z = in.F32();
}
void ReadElement(ByteCursor& in, TexCoord& t) {
  t.u = in.F32();
  t.v = in.F32();
}
void ReadElement(ByteCursor& in, ColourVertex& c) {
  c.r = in.F32();
  c.g = in.F32();
  c.b = in.F32();
}
void ReadElement(ByteCursor& in, FaceIndices& f) {
  for (int32_t& corner : f.Corners) corner = in.I32();
}
void ReadElement(ByteCursor& in, VectorKey& k) {
  k.Frame = in.I32();
  k.x = in.F32();
  k.y = in.F32();
  k.z = in.F32();
}
void ReadElement(ByteCursor& in, RotateKey& k) {
  k.Frame = in.I32();
  for (float& value : k.Values) value = in.F32();
}

void ReadElement(ByteCursor& in, Material& m) {
  m.Name = in.Name();
  m.TextureFile = in.Name();
  m.AdditiveLevel = in.F32();
  m.TextureName = in.U32();
  m.UScale = in.F32();
  m.VScale = in.F32();
  m.AlphaMode = in.U8();
  m.Textured = in.U8();
}

// Allocates and reads `count` elements, after checking that the file holds them.
template <typename T>
bool ReadArray(ByteCursor& in, int32_t count, size_t elementBytes, std::vector<T>& out) {
  if (!in.Holds(count, elementBytes)) return false;
  out.resize(static_cast<size_t>(count));
  for (T& element : out) ReadElement(in, element);
  return !in.Failed();
}

bool ReadObject(ByteCursor& in, SceneObject& o) {
  o.Name = in.Name();
  const int32_t vertexCount = in.I32();
  const int32_t cVertexCount = in.I32();
  const int32_t texCoordCount = in.I32();
  const int32_t faceCount = in.I32();
  o.MaterialIndex = in.I32();
  const int32_t positionKeyCount = in.I32();
  const int32_t rotateKeyCount = in.I32();
  const int32_t scaleKeyCount = in.I32();
  o.HasTexCoords = in.U8();
  o.HasCVertices = in.U8();
  o.Visible = 1;
  if (!o.HasTexCoords) o.AbsentTexCoordCount = texCoordCount;
  if (!o.HasCVertices) o.AbsentCVertexCount = cVertexCount;
  return ReadArray(in, vertexCount, Vec3Bytes, o.Vertices) &&
         (!o.HasTexCoords || ReadArray(in, texCoordCount, TexCoordBytes, o.TexCoords)) &&
         (!o.HasCVertices || ReadArray(in, cVertexCount, Vec3Bytes, o.CVertices)) &&
         ReadArray(in, faceCount, FaceBytes, o.Faces) &&
         (!o.HasTexCoords || ReadArray(in, faceCount, FaceBytes, o.TFaces)) &&
         (!o.HasCVertices || ReadArray(in, faceCount, FaceBytes, o.CFaces)) &&
         ReadArray(in, positionKeyCount, VectorKeyBytes, o.PositionKeys) &&
         ReadArray(in, rotateKeyCount, RotateKeyBytes, o.RotateKeys) &&
         ReadArray(in, scaleKeyCount, VectorKeyBytes, o.ScaleKeys);
}

// Marks the faces of `faces` that index outside 0..limit-1 in `valid` (created on the
// first bad face) and reports them in one line: the first bad face and index, and how many
// faces have a bad index of this kind (a face already marked by another kind counts too).
void CheckFaceIndices(const std::vector<FaceIndices>& faces, size_t limit, const char* what, SceneObject& object,
                      int32_t objectIndex, const std::string& sourceName) {
  size_t badFaces = 0;
  size_t firstFace = 0;
  int32_t firstIndex = 0;
  for (size_t face = 0; face < faces.size(); ++face) {
    for (int32_t corner : faces[face].Corners) {
      if (corner >= 0 && static_cast<size_t>(corner) < limit) continue;
      if (object.FaceValid.empty()) object.FaceValid.assign(faces.size(), 1);
      if (badFaces == 0) {
        firstFace = face;
        firstIndex = corner;
      }
      ++badFaces;
      object.FaceValid[face] = 0;
      break;
    }
  }
  if (badFaces > 0) {
    std::fprintf(stderr,
                 "%s: object %d \"%s\": face %zu uses %s index %d outside 0..%lld; %zu face(s) with a bad %s index "
                 "are not drawn\n",
                 sourceName.c_str(), objectIndex, object.Name.c_str(), firstFace, what, firstIndex,
                 static_cast<long long>(limit) - 1, badFaces, what);
  }
}

void CheckObjectIndices(Scene& scene, const std::string& sourceName) {
  for (int32_t index = 0; index < scene.ObjectCount(); ++index) {
    SceneObject& object = scene.Objects[static_cast<size_t>(index)];
    CheckFaceIndices(object.Faces, object.Vertices.size(), "vertex", object, index, sourceName);
    CheckFaceIndices(object.TFaces, object.TexCoords.size(), "texture coordinate", object, index, sourceName);
    CheckFaceIndices(object.CFaces, object.CVertices.size(), "colour vertex", object, index, sourceName);
    if (object.MaterialIndex < 0 || object.MaterialIndex >= scene.MaterialCount()) {
      object.MaterialValid = false;
      std::fprintf(stderr, "%s: object %d \"%s\": material index %d outside 0..%d; the object is not drawn\n",
                   sourceName.c_str(), index, object.Name.c_str(), object.MaterialIndex, scene.MaterialCount() - 1);
    }
  }
}

std::shared_ptr<std::vector<VectorKey>> ReadCameraTrack(ByteCursor& in, int32_t count) {
  auto keys = std::make_shared<std::vector<VectorKey>>();
  if (!ReadArray(in, count, VectorKeyBytes, *keys)) return nullptr;
  return keys;
}

void BuildTrackTangents(const std::vector<VectorKey>& keys, std::vector<Vec3>& tangents) {
  const size_t n = keys.size();
  if (tangents.size() < n) tangents.resize(n);
  if (n < 2) return;  // a single key is never evaluated on the curve
  for (size_t i = 0; i < n; ++i) {
    const VectorKey& before = keys[i == 0 ? 0 : i - 1];
    const VectorKey& after = keys[i == n - 1 ? n - 1 : i + 1];
    tangents[i].x = static_cast<float>((static_cast<double>(after.x) - before.x) / 6.0);
    tangents[i].y = static_cast<float>((static_cast<double>(after.y) - before.y) / 6.0);
    tangents[i].z = static_cast<float>((static_cast<double>(after.z) - before.z) / 6.0);
  }
}

class ByteSink {
 public:
  std::string Bytes;

  void U8(uint8_t v) { Bytes.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(v >> shift));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(BitCast<uint32_t>(v)); }
  void Name(const SceneName& name) {
    const size_t length = name.size() < SceneNameMax ? name.size() : SceneNameMax;
    U8(static_cast<uint8_t>(length));
    Bytes.append(name, 0, length);
    Bytes.append(NameBytes - 1 - length, '\0');
  }
};

void WriteElement(ByteSink& out, const Vec3& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}
void WriteElement(ByteSink& out, const TexCoord& t) {
  out.F32(t.u);
  out.F32(t.v);
}
void WriteElement(ByteSink& out, const ColourVertex& c) {
  out.F32(c.r);
  out.F32(c.g);
  out.F32(c.b);
}
void WriteElement(ByteSink& out, const FaceIndices& f) {
  for (int32_t corner : f.Corners) out.I32(corner);
}
void WriteElement(ByteSink& out, const VectorKey& k) {
  out.I32(k.Frame);
  out.F32(k.x);
  out.F32(k.y);
  out.F32(k.z);
}
void WriteElement(ByteSink& out, const RotateKey& k) {
  out.I32(k.Frame);
  for (float value : k.Values) out.F32(value);
}
void WriteElement(ByteSink& out, const Material& m) {
  out.Name(m.Name);
  out.Name(m.TextureFile);
  out.F32(m.AdditiveLevel);
  out.U32(m.TextureName);
  out.F32(m.UScale);
  out.F32(m.VScale);
  out.U8(m.AlphaMode);
  out.U8(m.Textured);
}

// Writes exactly `count` elements, the count the file declares: an array shorter than
// its count is completed with zero elements so that the file stays readable.
template <typename T>
void WriteArray(ByteSink& out, const std::vector<T>& elements, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    WriteElement(out, static_cast<size_t>(i) < elements.size() ? elements[static_cast<size_t>(i)] : T{});
  }
}

void WriteObject(ByteSink& out, const SceneObject& o) {
  out.Name(o.Name);
  for (int32_t count : {o.VertexCount(), o.CVertexCount(), o.TexCoordCount(), o.FaceCount(), o.MaterialIndex,
                        o.PositionKeyCount(), o.RotateKeyCount(), o.ScaleKeyCount()}) {
    out.I32(count);
  }
  out.U8(o.HasTexCoords);
  out.U8(o.HasCVertices);
  WriteArray(out, o.Vertices, o.VertexCount());
  if (o.HasTexCoords) WriteArray(out, o.TexCoords, o.TexCoordCount());
  if (o.HasCVertices) WriteArray(out, o.CVertices, o.CVertexCount());
  WriteArray(out, o.Faces, o.FaceCount());
  if (o.HasTexCoords) WriteArray(out, o.TFaces, o.FaceCount());
  if (o.HasCVertices) WriteArray(out, o.CFaces, o.FaceCount());
  WriteArray(out, o.PositionKeys, o.PositionKeyCount());
  WriteArray(out, o.RotateKeys, o.RotateKeyCount());
  WriteArray(out, o.ScaleKeys, o.ScaleKeyCount());
}

}  // namespace

int32_t ParseSceneBytes(Scene& scene, const uint8_t* bytes, size_t size, const std::string& sourceName) {
  scene = Scene{};
  ByteCursor in(bytes, size);
  in.Skip(FormatBytes);
  scene.Name = in.Name();
  scene.Reserved = in.I32();
  const int32_t materialCount = in.I32();
  const int32_t objectCount = in.I32();
  scene.FieldOfView = in.F32();
  scene.NearPlane = static_cast<float>(static_cast<double>(in.F32()) + NearPlaneLoadOffset);
  scene.FarPlane = in.F32();
  const int32_t camPositionCount = in.I32();
  const int32_t camTargetCount = in.I32();

  bool complete = !in.Failed() && ReadArray(in, materialCount, MaterialRecordBytes, scene.Materials);
  // Every object needs at least its fixed part, which bounds the object array by the file.
  if (complete && in.Holds(objectCount, ObjectFixedBytes)) {
    scene.Objects.resize(static_cast<size_t>(objectCount));
    for (SceneObject& object : scene.Objects) {
      if (!ReadObject(in, object)) {
        complete = false;
        break;
      }
    }
  } else {
    complete = false;
  }
  if (complete) {
    scene.CamPositionKeys = ReadCameraTrack(in, camPositionCount);
    scene.CamTargetKeys = scene.CamPositionKeys ? ReadCameraTrack(in, camTargetCount) : nullptr;
    complete = scene.CamTargetKeys != nullptr;
  }
  if (!complete) {
    scene = Scene{};
    return SceneErrorShortFile;
  }

  scene.CamPositionTangents = std::make_shared<std::vector<Vec3>>(static_cast<size_t>(camPositionCount));
  scene.CamTargetTangents = std::make_shared<std::vector<Vec3>>(static_cast<size_t>(camTargetCount));
  if (camPositionCount > 0 && camTargetCount > 0) BuildCameraTangents(scene);
  CheckObjectIndices(scene, sourceName);
  return 0;
}

int32_t LoadScene(Scene& scene, const std::string& fileName) {
  const std::string path = ResolveDataPath(fileName.substr(0, SceneNameMax));
  int32_t code = 0;
  // The file and the scene parsed from it are bounded by SceneFileMaxBytes; a machine that
  // cannot hold even that much fails the same way as a file over the bound.
  try {
    std::vector<uint8_t> bytes;
    code = ReadWholeFile(path, SceneFileMaxBytes, bytes);
    if (code == FileReadTooLarge) code = SceneErrorTooLarge;
    if (code == 0) code = ParseSceneBytes(scene, bytes.data(), bytes.size(), path);
  } catch (const std::bad_alloc&) {
    code = SceneErrorTooLarge;
  }
  if (code != 0) scene = Scene{};
  return code;
}

std::string SerializeScene(const Scene& scene) {
  ByteSink out;
  out.U8(FormatByte1);
  out.U8(FormatByte2);
  out.Name(scene.Name);
  out.I32(scene.Reserved);
  out.I32(scene.MaterialCount());
  out.I32(scene.ObjectCount());
  out.F32(scene.FieldOfView);
  out.F32(scene.NearPlane);
  out.F32(scene.FarPlane);
  out.I32(scene.CamPositionCount());
  out.I32(scene.CamTargetCount());
  WriteArray(out, scene.Materials, scene.MaterialCount());
  for (const SceneObject& object : scene.Objects) WriteObject(out, object);
  WriteArray(out, TrackKeys(scene.CamPositionKeys), scene.CamPositionCount());
  WriteArray(out, TrackKeys(scene.CamTargetKeys), scene.CamTargetCount());
  return std::move(out.Bytes);
}

int32_t SaveScene(const Scene& scene, const std::string& fileName) {
  const std::string bytes = SerializeScene(scene);
  // Exactly the name given: matching an existing file by letter case would truncate
  // another file than the one asked for.
  const std::string path = ConvertDataSeparators(fileName.substr(0, SceneNameMax));
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return errno;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) return SceneErrorWriteFailed;
  return 0;
}

void BuildCameraTangents(Scene& scene) {
  if (!scene.CamPositionTangents) scene.CamPositionTangents = std::make_shared<std::vector<Vec3>>();
  if (!scene.CamTargetTangents) scene.CamTargetTangents = std::make_shared<std::vector<Vec3>>();
  BuildTrackTangents(TrackKeys(scene.CamPositionKeys), *scene.CamPositionTangents);
  BuildTrackTangents(TrackKeys(scene.CamTargetKeys), *scene.CamTargetTangents);
}
