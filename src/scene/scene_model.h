// The in-memory scene: materials, mesh objects with key tracks, and a camera (projection
// values and two key tracks), plus the engine-wide values every draw uses.
//
// Units: positions in scene units, z up; FieldOfView in radians; NearPlane and FarPlane in
// eye-space units after the uniform WorldScale, i.e. 1 / WorldScale scene units each;
// key frames are animation frames (38 ms of timeline each at the default rate).
//
// Ownership: every array belongs to its scene, except the four camera arrays, which are
// shared by reference (shared_ptr) so that CopyCamera lets two scenes see one track.
// FreeScene only drops this scene's references, so nothing is freed twice or used after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fx/vec3.h"

// A name of at most 255 characters of 8-bit text (file form: a length byte, then the text).
using SceneName = std::string;
constexpr size_t SceneNameMax = 255;

struct VectorKey {
  int32_t Frame = 0;
  float x = 0, y = 0, z = 0;
};

struct RotateKey {
  int32_t Frame = 0;
  float Values[4] = {0, 0, 0, 0};
};

struct FaceIndices {
  int32_t Corners[3] = {0, 0, 0};
};

struct TexCoord {
  float u = 0, v = 0;
};

struct ColourVertex {
  float r = 0, g = 0, b = 0;
};

struct Material {
  SceneName Name;
  SceneName TextureFile;
  float AdditiveLevel = 0;   // 0: opaque pass; > 0: additive pass with this grey level
  uint32_t TextureName = 0;  // OpenGL texture name (LoadSceneTextures overwrites it)
  float UScale = 1;
  float VScale = 1;
  uint8_t AlphaMode = 0;     // 0 opaque/additive, 1 alpha-tested pass, other: never drawn by RenderScene
  uint8_t Textured = 0;
};

// The number of elements of an array, as the file format counts them.
template <typename T>
int32_t CountOf(const std::vector<T>& elements) {
  return static_cast<int32_t>(elements.size());
}

// Every count is its array's size, except the two optional arrays' while their flag is off:
// the file still gives a count then, kept so that the scene is written back as it was read.
struct SceneObject {
  SceneName Name;
  std::vector<Vec3> Vertices;
  std::vector<ColourVertex> CVertices;  // only when HasCVertices
  std::vector<TexCoord> TexCoords;      // only when HasTexCoords
  uint8_t HasTexCoords = 0;
  uint8_t HasCVertices = 0;
  int32_t AbsentCVertexCount = 0;       // the file's count while HasCVertices is 0
  int32_t AbsentTexCoordCount = 0;      // the file's count while HasTexCoords is 0
  std::vector<FaceIndices> Faces;
  std::vector<FaceIndices> TFaces;      // only when HasTexCoords
  std::vector<FaceIndices> CFaces;      // only when HasCVertices
  int32_t MaterialIndex = 0;
  std::vector<VectorKey> PositionKeys;
  std::vector<RotateKey> RotateKeys;
  std::vector<VectorKey> ScaleKeys;
  uint8_t Visible = 1;
  // Set by the loader when an index of this object points outside its arrays: faces
  // (or the whole object, for a bad MaterialIndex) that would read outside are skipped.
  std::vector<uint8_t> FaceValid;       // one per face; empty means every face is valid
  bool MaterialValid = true;

  int32_t VertexCount() const { return CountOf(Vertices); }
  int32_t CVertexCount() const { return HasCVertices ? CountOf(CVertices) : AbsentCVertexCount; }
  int32_t TexCoordCount() const { return HasTexCoords ? CountOf(TexCoords) : AbsentTexCoordCount; }
  int32_t FaceCount() const { return CountOf(Faces); }
  int32_t PositionKeyCount() const { return CountOf(PositionKeys); }
  int32_t RotateKeyCount() const { return CountOf(RotateKeys); }
  int32_t ScaleKeyCount() const { return CountOf(ScaleKeys); }
};

struct Scene {
  SceneName Name;
  int32_t Reserved = 0;
  std::vector<Material> Materials;
  std::vector<SceneObject> Objects;
  float FieldOfView = 0;
  float NearPlane = 0;
  float FarPlane = 0;
  std::shared_ptr<std::vector<VectorKey>> CamPositionKeys;
  std::shared_ptr<std::vector<VectorKey>> CamTargetKeys;
  std::shared_ptr<std::vector<Vec3>> CamPositionTangents;
  std::shared_ptr<std::vector<Vec3>> CamTargetTangents;

  int32_t MaterialCount() const { return CountOf(Materials); }
  int32_t ObjectCount() const { return CountOf(Objects); }
  int32_t CamPositionCount() const { return CamPositionKeys ? CountOf(*CamPositionKeys) : 0; }
  int32_t CamTargetCount() const { return CamTargetKeys ? CountOf(*CamTargetKeys) : 0; }
};

constexpr float DefaultWorldScale = 0.0001f;

// Engine-wide values (one set for the whole program).
struct SceneEngineState {
  float SceneColour[3] = {1, 1, 1};      // multiplier of every object colour (opaque pass)
  float WorldScale = DefaultWorldScale;  // uniform scale after the perspective in RenderScene
  Vec3 CameraEye;                        // camera of the last RenderScene (or set by a segment)
  Vec3 CameraTarget;
};
extern SceneEngineState SceneEngine;

void ResetSceneEngine();
// Drops every array of the scene (shared camera arrays stay alive for the other scenes
// that hold them) and leaves the scene empty.
void FreeScene(Scene& scene);
// The keys of a camera track, or no keys for a track that was never loaded.
const std::vector<VectorKey>& TrackKeys(const std::shared_ptr<std::vector<VectorKey>>& track);
