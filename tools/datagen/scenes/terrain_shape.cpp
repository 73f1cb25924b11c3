/*
 * Samples the landscape's height function once, in the constructor, and answers later height,
 * normal and mesh requests from that stored grid. SurfaceHeight and AddSurface split each cell
 * along the same diagonal, which is what keeps things placed by height on the drawn triangles.
 * Normals come from differences between neighbouring grid heights and are blended separately, so
 * shading is smooth although the triangles are flat. The grid does not change after construction.
 */
#include "terrain_shape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int GridPoints = TerrainCells + 1;

float Square(float v) { return v * v; }

}  // namespace

float TerrainShape::ValleyCentre(float y) const { return -150.0f + 200.0f * std::sin(y / 420.0f); }
float TerrainShape::RidgeCentre(float y) const { return 720.0f + 90.0f * std::sin(y / 380.0f); }

// Stores 33 x 33 corner heights, 75 units apart. Each landform is a separate term added to a base
// of 45, so one can be tuned without touching the others.
TerrainShape::TerrainShape() : heights_(GridPoints * GridPoints) {
  for (int j = 0; j < GridPoints; ++j)
    for (int i = 0; i < GridPoints; ++i) {
      const float x = -TerrainHalf + i * TerrainCell, y = -TerrainHalf + j * TerrainCell;
      const float hills = (FractalNoise(x / 520 + 17, y / 520 + 5, 5, 101) - 0.5f) * 260;
      const float ridge = 330 * std::exp(-Square((x - RidgeCentre(y)) / 320));
      const float west = 170 * std::exp(-Square((x + 900) / 320)) * (0.7f + 0.3f * std::sin(y / 260 + 1));
      // On the centre line this takes off the full 170, so the base of 45 drops to -125 before the
      // hills are added, well under the water level.
      const float valley = -170 * std::exp(-Square((x - ValleyCentre(y)) / 250));
      // Taking the larger of |x| and |y| makes a square rim. It starts 864 units from the centre
      // and adds the full 320 at the border.
      const float rim = 320 * SmoothStep(0.72f, 1.0f, std::max(std::fabs(x), std::fabs(y)) / TerrainHalf);
      const float h = 45 + hills + ridge + west + valley + rim;
      heights_[j * GridPoints + i] = h;
      highest_ = std::max(highest_, h);
    }
}

float TerrainShape::GridHeight(int i, int j) const {
  // Clamping lets GridNormal ask for neighbours beyond the border.
  return heights_[std::clamp(j, 0, TerrainCells) * GridPoints + std::clamp(i, 0, TerrainCells)];
}

Vec3 TerrainShape::GridNormal(int i, int j) const {
  const float dx = (GridHeight(i + 1, j) - GridHeight(i - 1, j)) / (2 * TerrainCell);
  const float dy = (GridHeight(i, j + 1) - GridHeight(i, j - 1)) / (2 * TerrainCell);
  // For a surface z = f(x, y) the upward normal is (-df/dx, -df/dy, 1): a rise of 75 over two
  // cells in x gives (-0.5, 0, 1) before scaling.
  return Normalised({-dx, -dy, 1});
}

// Each cell is split along its diagonal from corner (i, j) to (i + 1, j + 1).
float TerrainShape::SurfaceHeight(float x, float y) const {
  const float gx = std::clamp((x + TerrainHalf) / TerrainCell, 0.0f, static_cast<float>(TerrainCells));
  const float gy = std::clamp((y + TerrainHalf) / TerrainCell, 0.0f, static_cast<float>(TerrainCells));
  // At x = 1200, gx is 32; holding i at 31 makes fx 1, so the far corner is still read from inside
  // the grid.
  const int i = std::min(static_cast<int>(gx), TerrainCells - 1), j = std::min(static_cast<int>(gy), TerrainCells - 1);
  const float fx = gx - i, fy = gy - j;
  const float* row = &heights_[static_cast<size_t>(j) * GridPoints + i];  // i, j and i + 1, j + 1 are inside
  const float h00 = row[0], h10 = row[1], h01 = row[GridPoints], h11 = row[GridPoints + 1];
  // This half has corners h00, h10 and h11: fx = 0.5, fy = 0.25 weighs them 0.5, 0.25 and 0.25. On
  // the diagonal both formulas agree, so there is no step.
  if (fx >= fy) return h00 + fx * (h10 - h00) + fy * (h11 - h10);
  return h00 + fy * (h01 - h00) + fx * (h11 - h01);
}

// The vertex normals blended across the cell: smooth, as the baked lighting looks.
Vec3 TerrainShape::SurfaceNormal(float x, float y) const {
  const float gx = std::clamp((x + TerrainHalf) / TerrainCell, 0.0f, static_cast<float>(TerrainCells));
  const float gy = std::clamp((y + TerrainHalf) / TerrainCell, 0.0f, static_cast<float>(TerrainCells));
  const int i = std::min(static_cast<int>(gx), TerrainCells - 1), j = std::min(static_cast<int>(gy), TerrainCells - 1);
  const float fx = gx - i, fy = gy - j;
  const Vec3 bottom = Lerp(GridNormal(i, j), GridNormal(i + 1, j), fx);
  const Vec3 top = Lerp(GridNormal(i, j + 1), GridNormal(i + 1, j + 1), fx);
  return Normalised(Lerp(bottom, top, fy));
}

// The block must lie inside the grid, since positions are not clamped as heights are. Normals come
// from the whole grid, so neighbouring blocks match along their shared edge.
void TerrainShape::AddSurface(MeshBuilder& mesh, int cellX, int cellY, int cells,
                              const std::function<std::pair<float, float>(Vec3)>& texCoord) const {
  std::vector<int> index;
  for (int j = cellY; j <= cellY + cells; ++j)
    for (int i = cellX; i <= cellX + cells; ++i) {
      const Vec3 p{-TerrainHalf + i * TerrainCell, -TerrainHalf + j * TerrainCell, GridHeight(i, j)};
      const auto [u, v] = texCoord(p);
      index.push_back(mesh.AddVertex(p, GridNormal(i, j), u, v));
    }
  const int row = cells + 1;
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const int v00 = index[j * row + i], v10 = index[j * row + i + 1];
      const int v01 = index[(j + 1) * row + i], v11 = index[(j + 1) * row + i + 1];
      // Both triangles share the v00 to v11 diagonal and run anticlockwise seen from above.
      // Another diagonal here would need the same change in SurfaceHeight.
      mesh.AddTriangle(v00, v10, v11);
      mesh.AddTriangle(v00, v11, v01);
    }
}
