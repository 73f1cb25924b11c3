// Procedural indexed triangle meshes: the 20 x 20 wave grid (722 triangles, paired into
// 361 quads: triangles 2q and 2q + 1 form quad q), its rest copy, and the 400 unit-sphere
// points the spark burst is emitted from. Drawn in immediate mode.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/vec3.h"
#include "render/render.h"

struct GridMesh {
  std::vector<int32_t> Faces;     // 3 vertex indices per triangle
  std::vector<Vec3> Positions;    // one per vertex
  std::vector<float> TexCoords;   // s, t and an unused third value per vertex

  int32_t FaceCount() const { return static_cast<int32_t>(Faces.size() / 3); }
  int32_t VertexCount() const { return static_cast<int32_t>(Positions.size()); }
};

constexpr int32_t GridSide = 20;            // vertices per row and per column
constexpr int32_t SpherePointCount = 400;

struct SpherePointSet {
  int32_t Count = 0;
  Vec3 Points[SpherePointCount];
};
extern SpherePointSet SpherePoints;

void BuildGrid(GridMesh& mesh);
void CopyGridMesh(const GridMesh& from, GridMesh& to);  // texture coordinates sized, not filled
void BuildSpherePoints();
void DrawGridTriangles(const GridMesh& mesh, const DrawState& state);
// The quads' outlines; the vertices keep the texture coordinate set last.
void DrawGridQuadLines(const GridMesh& mesh, const DrawState& state);
