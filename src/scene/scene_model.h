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

struct SceneObject {
  SceneName Name;
  int32_t VertexCount = 0;
  std::vector<Vec3> Vertices;
  int32_t CVertexCount = 0;
  std::vector<ColourVertex> CVertices;  // only when HasCVertices
  int32_t TexCoordCount = 0;
  std::vector<TexCoord> TexCoords;      // only when HasTexCoords
  int32_t FaceCount = 0;
  uint8_t HasTexCoords = 0;
  uint8_t HasCVertices = 0;
  std::vector<FaceIndices> Faces;
  std::vector<FaceIndices> TFaces;      // only when HasTexCoords
  std::vector<FaceIndices> CFaces;      // only when HasCVertices
  int32_t MaterialIndex = 0;
  int32_t PositionKeyCount = 0;
  int32_t RotateKeyCount = 0;
  int32_t ScaleKeyCount = 0;
  std::vector<VectorKey> PositionKeys;
  std::vector<RotateKey> RotateKeys;
  std::vector<VectorKey> ScaleKeys;
  uint8_t Visible = 1;
  // Set by the loader when an index of this object points outside its arrays: faces
  // (or the whole object, for a bad MaterialIndex) that would read outside are skipped.
  std::vector<uint8_t> FaceValid;       // one per face; empty means every face is valid
  bool MaterialValid = true;
};

struct Scene {
  SceneName Name;
  int32_t Reserved = 0;
  int32_t MaterialCount = 0;
  std::vector<Material> Materials;
  int32_t ObjectCount = 0;
  std::vector<SceneObject> Objects;
  float FieldOfView = 0;
  float NearPlane = 0;
  float FarPlane = 0;
  int32_t CamPositionCount = 0;
  int32_t CamTargetCount = 0;
  std::shared_ptr<std::vector<VectorKey>> CamPositionKeys;
  std::shared_ptr<std::vector<VectorKey>> CamTargetKeys;
  std::shared_ptr<std::vector<Vec3>> CamPositionTangents;
  std::shared_ptr<std::vector<Vec3>> CamTargetTangents;
};

// Engine-wide values (one set for the whole program).
struct SceneEngineState {
  float SceneColour[3] = {1, 1, 1};  // multiplier of every object colour (opaque pass)
  float WorldScale = 0.0001f;        // uniform scale after the perspective in RenderScene
  Vec3 CameraEye;                    // camera of the last RenderScene (or set by a segment)
  Vec3 CameraTarget;
};
extern SceneEngineState SceneEngine;

constexpr float DefaultWorldScale = 0.0001f;

void ResetSceneEngine();
// Drops every array of the scene (shared camera arrays stay alive for the other scenes
// that hold them) and leaves the scene empty.
void FreeScene(Scene& scene);
// Sets every count from the size of its array (for scenes built in code before saving).
// The optional counts follow their arrays only where the flag is set: a TexCoordCount
// without HasTexCoords is kept, as a file may hold one.
void UpdateSceneCounts(Scene& scene);
// The keys of a camera track, or no keys for a track that was never loaded.
const std::vector<VectorKey>& TrackKeys(const std::shared_ptr<std::vector<VectorKey>>& track);
