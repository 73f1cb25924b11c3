// Building scenes for the data set: meshes with one texture coordinate and one colour per
// vertex, simple solids, materials, camera tracks, and writing the finished scene file.
//
// Units: positions in scene units with z up; texture coordinates as the scene file holds
// them (u to the right, v up the picture); colours 0..1 (the renderer multiplies them).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/canvas.h"
#include "scene/scene_model.h"

// Small vector arithmetic for geometry code.
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float k);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Normalised(Vec3 a);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
float SmoothStep(float edge0, float edge1, float x);

// Colour of a vertex from its position and unit normal: the baked lighting of a scene.
using VertexLight = std::function<Colour(Vec3 position, Vec3 normal)>;

// Collects the vertices and triangles of one object. Every vertex carries its own texture
// coordinate and colour, so Faces, TFaces and CFaces hold the same indices.
class MeshBuilder {
 public:
  MeshBuilder(std::string name, int materialIndex, VertexLight light);

  int AddVertex(Vec3 position, Vec3 normal, float u, float v);
  void AddTriangle(int a, int b, int c);
  // A flat quad a-b-c-d (counter-clockwise seen from the side its normal faces); (u, v)
  // spans u0..u1 along a->b and v0..v1 along a->d.
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0, float v0, float u1, float v1);
  // The same quad split into columns x rows smaller quads, so baked lighting varies across it.
  void AddQuadGrid(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int columns, int rows, float u0, float v0, float u1,
                   float v1);
  // An axis-aligned box; texture coordinates follow the faces at `repeatsPerUnit` texture
  // repeats per scene unit. `bottom` false leaves the floor face out.
  void AddBox(Vec3 low, Vec3 high, float repeatsPerUnit, bool bottom = true);
  // A vertical cylinder (or cone when the radii differ) with `sides` faces; caps optional.
  void AddCylinder(Vec3 base, float radiusLow, float radiusHigh, float height, int sides, bool capLow,
                   bool capHigh, float vRepeats = 1.0f);
  // A body of revolution about the vertical line through `axis`: profile points (radius,
  // height above axis.z) from bottom to top; u goes round, v climbs the profile.
  void AddLathe(Vec3 axis, const std::vector<std::pair<float, float>>& profile, int sides, float vLow = 0.0f,
                float vHigh = 1.0f);
  // A cylinder of `radius` along the straight line from `a` to `b`.
  void AddTube(Vec3 a, Vec3 b, float radius, int sides);
  // Position track (whole-object translation), keys in rising frame order.
  void AddPositionKey(int frame, Vec3 offset);

  // Sets the object to carry no texture coordinates (untextured materials).
  void DropTexCoords() { withTexCoords_ = false; }
  // Sets the object to carry no colour vertices (drawn at the scene colour).
  void DropColours() { withColours_ = false; }

  int TriangleCount() const { return static_cast<int>(object_.Faces.size()); }
  SceneObject Finish();

 private:
  SceneObject object_;
  VertexLight light_;
  bool withTexCoords_ = true;
  bool withColours_ = true;
};

// Every material names a picture, even an untextured one: the player loads a picture for
// every material of a scene.
struct MaterialSpec {
  std::string name;
  std::string textureFile;
  float uScale = 1.0f;
  float vScale = 1.0f;
  float additiveLevel = 0.0f;
  bool textured = true;
};

// Appends a material and returns its index.
int AddMaterial(Scene& scene, const MaterialSpec& look);
void AddObject(Scene& scene, MeshBuilder& mesh);

// One camera key: eye and target at a frame.
struct CameraKey {
  int frame;
  Vec3 eye;
  Vec3 target;
};
// Sets the scene's projection (field of view in radians, clip distances in the renderer's
// scaled units, see scene_model.h) and both camera tracks.
void SetCamera(Scene& scene, float fieldOfView, float nearPlane, float farPlane, const std::vector<CameraKey>& keys);
// The eye or target position that the engine's own camera spline gives at `frame` for these
// keys, for checking paths against the ground.
Vec3 EvaluateTrack(const std::vector<CameraKey>& keys, float frame, bool eye);

int TriangleCount(const Scene& scene);

// Writes `scene` to out/3ddata/<fileName> through the engine's scene writer; false with
// `error` naming the file and the reason.
bool WriteSceneFile(const Scene& scene, const std::filesystem::path& out, const std::string& fileName,
                    std::string& error);
