/*
 * Builds a flat grid of indexed triangles and a set of sphere points, and draws the grid filled or
 * as quad outlines. The build fixes the order of the six indices of each quad, and the outline
 * drawing relies on that order to find the corners. Positions can change between build and draw,
 * since both drawing functions read them afresh through the indices.
 */
#include "fx/grid_mesh.h"

#include <cmath>
#include <numbers>


SpherePointSet SpherePoints;

namespace {
constexpr int32_t GridCells = GridSide - 1;                     // quads per row and per column
constexpr int32_t GridTriangles = 2 * GridCells * GridCells;     // 722
constexpr int32_t TexCoordStride = 3;                            // s, t, unused
constexpr double SpherePolarStepDeg = 9.0;
constexpr double SphereAzimuthStepDeg = 18.0;
constexpr double RadiansPerDegree = std::numbers::pi / 180.0;

void SizeTexCoords(GridMesh& mesh) {
  // Sized from Positions, so those must be set first; every coordinate starts at zero.
  mesh.TexCoords.assign(static_cast<size_t>(mesh.VertexCount()) * TexCoordStride, 0.0f);
}
}  // namespace

void BuildGrid(GridMesh& mesh) {
  mesh.Faces.assign(static_cast<size_t>(GridTriangles) * 3, 0);
  mesh.Positions.assign(static_cast<size_t>(GridSide * GridSide), Vec3{});
  SizeTexCoords(mesh);
  for (int32_t i = 0; i < GridSide; ++i) {
    for (int32_t j = 0; j < GridSide; ++j) {
      const size_t v = static_cast<size_t>(GridSide * i + j);
      // Dividing by 19 cells, not 20 vertices, makes the last column reach exactly 1, so positions
      // span -0.5 to 0.5.
      const double s = static_cast<double>(j) / GridCells;
      const double t = static_cast<double>(i) / GridCells;
      mesh.Positions[v] = Vec3{static_cast<float>(s - 0.5), static_cast<float>(t - 0.5), 0.0f};
      mesh.TexCoords[v * TexCoordStride] = static_cast<float>(s);
      mesh.TexCoords[v * TexCoordStride + 1] = static_cast<float>(t);
    }
  }
  for (int32_t i = 0; i < GridCells; ++i) {
    for (int32_t j = 0; j < GridCells; ++j) {
      const int32_t a = GridSide * i + j;
      // Six indices per quad, row by row. For i = 1, j = 2: a = 22, the quad is 21 and its indices
      // start at 126, giving triangles (22, 23, 42) and (23, 43, 42).
      int32_t* face = &mesh.Faces[static_cast<size_t>(GridCells * i + j) * 6];
      face[0] = a;
      face[1] = a + 1;
      face[2] = a + GridSide;
      face[3] = a + 1;
      face[4] = a + GridSide + 1;
      face[5] = a + GridSide;
    }
  }
}

void CopyGridMesh(const GridMesh& from, GridMesh& to) {
  to.Faces = from.Faces;
  to.Positions = from.Positions;
  SizeTexCoords(to);
}

void BuildSpherePoints() {
  SpherePoints.Count = SpherePointCount;
  for (int32_t i = 0; i < GridSide; ++i) {
    // Row 0 puts all its points on the pole (0, 0, 1); the last row stops at 9 * 19 = 171 degrees,
    // short of the opposite pole.
    const double polar = SpherePolarStepDeg * i * RadiansPerDegree;
    for (int32_t j = 0; j < GridSide; ++j) {
      // The last column is at 18 * 19 = 342 degrees, so column 0 is not repeated at 360.
      const double azimuth = SphereAzimuthStepDeg * j * RadiansPerDegree;
      SpherePoints.Points[GridSide * i + j] =
          Vec3{static_cast<float>(std::sin(azimuth) * std::sin(polar)),
               static_cast<float>(std::cos(azimuth) * std::sin(polar)), static_cast<float>(std::cos(polar))};
    }
  }
}

void DrawGridTriangles(const GridMesh& mesh, const DrawState& state) {
  for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
    BeginDraw(Primitive::Polygon, state);
    for (int32_t c = 0; c < 3; ++c) {
      const size_t v = static_cast<size_t>(mesh.Faces[static_cast<size_t>(f) * 3 + c]);
      const Vec3& p = mesh.Positions[v];
      SetTexCoord(mesh.TexCoords[v * TexCoordStride], mesh.TexCoords[v * TexCoordStride + 1]);
      EmitVertex(p.x, p.y, p.z);
    }
    EndDraw();
  }
}

void DrawGridQuadLines(const GridMesh& mesh, const DrawState& state) {
  // Triangle 2q is (A, B, D) and triangle 2q + 1 is (B, C, D): the outline walks A, B, C, D.
  for (int32_t q = 0; q < mesh.FaceCount() / 2; ++q) {
    const int32_t* pair = &mesh.Faces[static_cast<size_t>(q) * 6];
    const Vec3& a = mesh.Positions[static_cast<size_t>(pair[0])];
    const Vec3& b = mesh.Positions[static_cast<size_t>(pair[1])];
    // C appears only in the second triangle, as its middle index, hence slot 4.
    const Vec3& c = mesh.Positions[static_cast<size_t>(pair[4])];
    const Vec3& d = mesh.Positions[static_cast<size_t>(pair[2])];
    BeginDraw(Primitive::Lines, state);
    // Four separate segments need eight vertices; the shared diagonal from B to D is left out.
    for (const Vec3* p : {&a, &b, &b, &c, &c, &d, &d, &a}) EmitVertex(p->x, p->y, p->z);
    EndDraw();
  }
}
