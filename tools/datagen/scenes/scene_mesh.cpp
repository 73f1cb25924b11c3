/*
 * Builds the triangle meshes, materials and camera tracks of a scene and writes the scene to disk.
 * Each shape method of the builder turns its form into vertices and triangles through AddVertex
 * and AddTriangle, so lighting and indexing happen in one place. The builder gathers a single
 * object, which AddObject takes out with Finish and appends to the scene. SetCamera stores the
 * flight, and WriteSceneFile serialises the finished scene. The vector helpers at the top serve
 * all the shapes.
 */
#include "scene_mesh.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"
#include "segments/data_set.h"

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalised(Vec3 a) {
  const float length = Length(a);
  // A zero vector has no direction, so it becomes straight up instead of dividing by zero; AddTube
  // relies on this when its ends coincide.
  return length > 0 ? a * (1.0f / length) : Vec3{0, 0, 1};
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// Eases from 0 to 1 with flat ends: for edges 0.5 and 0.8, x = 0.575 gives t = 0.25 and a result
// of about 0.156. The edges must differ, since their difference is the divisor.
float SmoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

MeshBuilder::MeshBuilder(std::string name, int materialIndex, VertexLight light) : light_(std::move(light)) {
  object_.Name = std::move(name);
  object_.MaterialIndex = materialIndex;
}

// Appends to positions, texture coordinates and colours together, so one index is valid in all
// three; Finish depends on that. The light is evaluated here, once per vertex, and the normal
// itself is not stored. Callers may pass normals of any length.
int MeshBuilder::AddVertex(Vec3 position, Vec3 normal, float u, float v) {
  object_.Vertices.push_back(position);
  object_.TexCoords.push_back({u, v});
  const Colour c = light_(position, Normalised(normal));
  object_.CVertices.push_back({std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)});
  return static_cast<int>(object_.Vertices.size()) - 1;
}

void MeshBuilder::AddTriangle(int a, int b, int c) { object_.Faces.push_back({{a, b, c}}); }

void MeshBuilder::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0, float v0, float u1, float v1) {
  AddQuadGrid(a, b, c, d, 1, 1, u0, v0, u1, v1);
}

// The edge from a to b carries u and the edge from a to d carries v; the corners run anticlockwise
// seen from the lit side. Light is sampled only at vertices, so more columns and rows give finer
// shading. Both counts must be at least 1, as they are divisors.
void MeshBuilder::AddQuadGrid(Vec3 a, Vec3 b, Vec3 c, Vec3 d, int columns, int rows, float u0, float v0,
                              float u1, float v1) {
  const Vec3 normal = Cross(b - a, d - a);
  const int first = static_cast<int>(object_.Vertices.size());
  for (int row = 0; row <= rows; ++row) {
    const float s = static_cast<float>(row) / rows;
    const Vec3 left = Lerp(a, d, s), right = Lerp(b, c, s);
    for (int column = 0; column <= columns; ++column) {
      const float t = static_cast<float>(column) / columns;
      AddVertex(Lerp(left, right, t), normal, u0 + (u1 - u0) * t, v0 + (v1 - v0) * s);
    }
  }
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      // A row holds columns + 1 vertices. With 2 columns, the cell at row 1, column 0 starts at
      // first + 3 and its far corner is first + 7.
      const int i = first + row * (columns + 1) + column;
      AddTriangle(i, i + 1, i + columns + 2);
      AddTriangle(i, i + columns + 2, i + columns + 1);
    }
}

void MeshBuilder::AddBox(Vec3 low, Vec3 high, float repeatsPerUnit, bool bottom) {
  const float k = repeatsPerUnit;
  // The digits in a corner's name tell whether x, y and z are at the low (0) or high (1) end.
  const Vec3 p000 = low, p100{high.x, low.y, low.z}, p110{high.x, high.y, low.z}, p010{low.x, high.y, low.z};
  const Vec3 p001{low.x, low.y, high.z}, p101{high.x, low.y, high.z}, p111 = high, p011{low.x, high.y, high.z};
  const float dx = (high.x - low.x) * k, dy = (high.y - low.y) * k, dz = (high.z - low.z) * k;
  // Each face gets its own four vertices, because a shared corner could hold only one normal's
  // light. Texture repeats follow the edge lengths: 400 units at 0.01 repeats per unit give 4.
  AddQuad(p000, p100, p101, p001, 0, 0, dx, dz);  // front (-y)
  AddQuad(p100, p110, p111, p101, 0, 0, dy, dz);  // right (+x)
  AddQuad(p110, p010, p011, p111, 0, 0, dx, dz);  // back (+y)
  AddQuad(p010, p000, p001, p011, 0, 0, dy, dz);  // left (-x)
  AddQuad(p001, p101, p111, p011, 0, 0, dx, dy);  // top
  if (bottom) AddQuad(p010, p110, p100, p000, 0, 0, dx, dy);
}

void MeshBuilder::AddCylinder(Vec3 base, float radiusLow, float radiusHigh, float height, int sides, bool capLow,
                              bool capHigh, float vRepeats) {
  AddLathe(base, {{radiusLow, 0.0f}, {radiusHigh, height}}, sides, 0.0f, vRepeats);
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  auto cap = [&](float radius, float z, float facing) {
    const int centre = AddVertex(base + Vec3{0, 0, z}, {0, 0, facing}, 0.5f, 0.5f);
    int previous = -1, first = -1;
    for (int i = 0; i <= sides; ++i) {
      const float a = pi2 * static_cast<float>(i % sides) / sides;
      // The last step reuses the first rim vertex to close the disc. The wall needs a duplicate
      // there, but a cap's texture is laid flat and has no seam.
      const int index = i == sides ? first
                                   : AddVertex(base + Vec3{radius * std::cos(a), radius * std::sin(a), z},
                                               {0, 0, facing}, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
      if (first < 0) first = index;
      if (previous >= 0) AddTriangle(centre, previous, index);
      previous = index;
    }
  };
  if (capLow) cap(radiusLow, 0.0f, -1.0f);
  if (capHigh) cap(radiusHigh, height, 1.0f);
}

// Turns a profile of (radius, height) pairs about a vertical axis. It needs at least two points,
// listed from low to high; a descending profile would turn both normals and winding inward.
void MeshBuilder::AddLathe(Vec3 axis, const std::vector<std::pair<float, float>>& profile, int sides, float vLow,
                           float vHigh) {
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  const int rings = static_cast<int>(profile.size());
  const int first = static_cast<int>(object_.Vertices.size());
  for (int ring = 0; ring < rings; ++ring) {
    // The profile's slope gives the normal's tilt: outward and up where the radius shrinks.
    const auto& below = profile[std::max(ring - 1, 0)];
    const auto& above = profile[std::min(ring + 1, rings - 1)];
    // A radius shrinking from 10 to 6 over a height of 3 gives dr = -4 and dz = 3, so the normal
    // is 0.6 outward and 0.8 up. The end rings use their single neighbour.
    const float dr = above.first - below.first, dz = above.second - below.second;
    // v advances evenly per ring, not by height, so unevenly spaced profile points stretch the
    // texture.
    const float v = vLow + (vHigh - vLow) * static_cast<float>(ring) / (rings - 1);
    // One extra vertex per ring repeats the first position with u = 1; without it the last strip
    // would run the texture backwards to u = 0.
    for (int i = 0; i <= sides; ++i) {
      const float a = pi2 * static_cast<float>(i) / sides;
      const float c = std::cos(a), s = std::sin(a);
      const float r = profile[ring].first;
      AddVertex(axis + Vec3{r * c, r * s, profile[ring].second}, {dz * c, dz * s, -dr},
                static_cast<float>(i) / sides, v);
    }
  }
  for (int ring = 0; ring + 1 < rings; ++ring)
    for (int i = 0; i < sides; ++i) {
      const int a = first + ring * (sides + 1) + i, b = a + sides + 1;
      AddTriangle(a, a + 1, b + 1);
      AddTriangle(a, b + 1, b);
    }
}

void MeshBuilder::AddTube(Vec3 a, Vec3 b, float radius, int sides) {
  const Vec3 axis = Normalised(b - a);
  // The helper direction must not be parallel to the tube, or the cross product vanishes; steep
  // tubes therefore use x instead of z.
  const Vec3 side = Normalised(Cross(axis, std::fabs(axis.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0}));
  const Vec3 other = Cross(axis, side);
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  const float length = Length(b - a);
  const int first = static_cast<int>(object_.Vertices.size());
  for (int end = 0; end < 2; ++end)
    for (int i = 0; i <= sides; ++i) {
      const float angle = pi2 * static_cast<float>(i) / sides;
      const Vec3 normal = side * std::cos(angle) + other * std::sin(angle);
      // The ends stay open, and the texture repeats once per 100 units of length, so 250 units
      // give 2.5 repeats.
      AddVertex((end ? b : a) + normal * radius, normal, static_cast<float>(i) / sides, end ? length / 100.0f : 0.0f);
    }
  for (int i = 0; i < sides; ++i) {
    const int p = first + i, q = first + sides + 1 + i;
    AddTriangle(p, p + 1, q + 1);
    AddTriangle(p, q + 1, q);
  }
}

void MeshBuilder::AddPositionKey(int frame, Vec3 offset) {
  object_.PositionKeys.push_back({frame, offset.x, offset.y, offset.z});
}

SceneObject MeshBuilder::Finish() {
  // Moves the object out and leaves the builder empty. The name and material index are set only in
  // the constructor, so use a new builder for the next object.
  SceneObject object = std::move(object_);
  object.HasTexCoords = withTexCoords_ ? 1 : 0;
  object.HasCVertices = withColours_ ? 1 : 0;
  if (withTexCoords_) {
    // The same faces index the texture coordinates, and below the colours, because AddVertex keeps
    // the arrays parallel.
    object.TFaces = object.Faces;
  } else {
    object.TexCoords.clear();
  }
  if (withColours_) {
    object.CFaces = object.Faces;
  } else {
    object.CVertices.clear();
  }
  object_ = SceneObject{};
  return object;
}

// Returns the new material's index, for use by mesh builders. Equal specs are not merged; each
// call adds an entry.
int AddMaterial(Scene& scene, const MaterialSpec& look) {
  Material material;
  material.Name = look.name;
  material.TextureFile = look.textureFile;
  material.AdditiveLevel = look.additiveLevel;
  material.UScale = look.uScale;
  material.VScale = look.vScale;
  material.Textured = look.textured ? 1 : 0;
  scene.Materials.push_back(material);
  return scene.MaterialCount() - 1;
}

void AddObject(Scene& scene, MeshBuilder& mesh) {
  scene.Objects.push_back(mesh.Finish());
}

void SetCamera(Scene& scene, float fieldOfView, float nearPlane, float farPlane, const std::vector<CameraKey>& keys) {
  scene.FieldOfView = fieldOfView;
  scene.NearPlane = nearPlane;
  scene.FarPlane = farPlane;
  // Fresh key lists replace the old ones, so calling again does not append, and a scene copy
  // sharing the former lists keeps its track.
  scene.CamPositionKeys = std::make_shared<std::vector<VectorKey>>();
  scene.CamTargetKeys = std::make_shared<std::vector<VectorKey>>();
  for (const CameraKey& key : keys) {
    scene.CamPositionKeys->push_back({key.frame, key.eye.x, key.eye.y, key.eye.z});
    scene.CamTargetKeys->push_back({key.frame, key.target.x, key.target.y, key.target.z});
  }
}

// Rebuilds a temporary camera on each call to get the point between keys. The tangents must be
// built before the track is evaluated.
Vec3 EvaluateTrack(const std::vector<CameraKey>& keys, float frame, bool eye) {
  Scene camera;
  SetCamera(camera, 0, 0, 0, keys);
  BuildCameraTangents(camera);
  Vec3 eyeAt, targetAt;
  EvaluateCamera(camera, frame, eyeAt, targetAt);
  return eye ? eyeAt : targetAt;
}

int TriangleCount(const Scene& scene) {
  int count = 0;
  for (const SceneObject& object : scene.Objects) count += object.FaceCount();
  return count;
}

bool WriteSceneFile(const Scene& scene, const std::filesystem::path& out, const std::string& fileName,
                    std::string& error) {
  // The folder must already exist, since opening a stream does not create directories.
  const std::filesystem::path file = out / SceneFolder / fileName;
  const std::string bytes = SerializeScene(scene);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  if (stream) stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so the check comes afterwards to catch a write that fails only
  // at this point.
  if (stream) stream.close();
  if (!stream) {
    error = file.string() + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}
