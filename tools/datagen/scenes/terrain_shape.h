// The shape of the landscape: a height function sampled on a square grid, the triangle mesh
// made from it, and the height and slope of that mesh anywhere (textures, shadows, plants
// and camera paths all follow the mesh that is drawn, not the smoother function).
//
// Units: scene units, z up; the grid spans -TerrainHalf..TerrainHalf in x and y.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "scene_mesh.h"

constexpr float TerrainHalf = 1200.0f;
constexpr float TerrainSpan = 2 * TerrainHalf;
constexpr int TerrainCells = 32;  // cells per side; two triangles each
constexpr float TerrainCell = TerrainSpan / TerrainCells;
constexpr float WaterLevel = 0.0f;

class TerrainShape {
 public:
  TerrainShape();

  // Height and unit normal of the drawn surface at (x, y), clamped to the grid.
  float SurfaceHeight(float x, float y) const;
  Vec3 SurfaceNormal(float x, float y) const;
  float HighestPoint() const { return highest_; }
  // x of the valley floor's middle line and of the ridge line at a given y.
  float ValleyCentre(float y) const;
  float RidgeCentre(float y) const;

  // Adds the triangles of cells [cellX, cellX + cells) x [cellY, cellY + cells) to the mesh,
  // with texture coordinates from texCoord(vertex position). Every call splits cells the
  // same way, so two meshes of the same cells have identical triangles.
  void AddSurface(MeshBuilder& mesh, int cellX, int cellY, int cells,
                  const std::function<std::pair<float, float>(Vec3)>& texCoord) const;

 private:
  float GridHeight(int i, int j) const;
  Vec3 GridNormal(int i, int j) const;
  std::vector<float> heights_;  // (TerrainCells + 1)^2, row by row from y = -TerrainHalf
  float highest_ = 0;
};
