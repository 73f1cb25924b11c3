/*
 * Pins down the vertex and face numbering of a flat grid, the copy made from it and a table of
 * points on the unit sphere, then checks what the grid's drawing functions send to GL. The first
 * three tests compare arrays and use no context of their own. The GridDrawing tests share one GL
 * context, set both matrices to identity before each test and run a draw function in feedback
 * mode, so that positions can be checked by arithmetic instead of by reading pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "common/gl_test_context.h"
#include "fx/grid_mesh.h"

namespace {

void ExpectVec3(const Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_NEAR(v.z, z, 1e-6f);
}

std::array<int32_t, 3> Face(const GridMesh& mesh, int f) {
  return {mesh.Faces[3 * f], mesh.Faces[3 * f + 1], mesh.Faces[3 * f + 2]};
}

// The grid has 20 x 20 vertices, numbered row * 20 + column, and 19 x 19 cells of two triangles
// each: 361 * 2 = 722 faces.
TEST(BuildGrid, FacesPositionsAndTexCoords) {
  GridMesh mesh;
  BuildGrid(mesh);
  ASSERT_EQ(mesh.VertexCount(), 400);
  ASSERT_EQ(mesh.FaceCount(), 722);
  ASSERT_EQ(mesh.Faces.size(), 722u * 3);
  ASSERT_EQ(mesh.Positions.size(), 400u);
  ASSERT_EQ(mesh.TexCoords.size(), 400u * 3);

  EXPECT_EQ(Face(mesh, 0), (std::array<int32_t, 3>{0, 1, 20}));
  EXPECT_EQ(Face(mesh, 1), (std::array<int32_t, 3>{1, 21, 20}));
  // A row of cells holds 19 * 2 = 38 faces, so face 38 opens the second row.
  EXPECT_EQ(Face(mesh, 38), (std::array<int32_t, 3>{20, 21, 40}));  // first quad of the second row
  EXPECT_EQ(Face(mesh, 721), (std::array<int32_t, 3>{379, 399, 398}));

  ExpectVec3(mesh.Positions[0], -0.5f, -0.5f, 0);
  // Vertex 21 is row 1, column 1. Each coordinate is its step / 19 - 0.5, which centres the unit
  // square on the origin.
  ExpectVec3(mesh.Positions[21], 1.0f / 19 - 0.5f, 1.0f / 19 - 0.5f, 0);
  ExpectVec3(mesh.Positions[399], 0.5f, 0.5f, 0);
  EXPECT_FLOAT_EQ(mesh.TexCoords[3 * 20], 0.0f);      // vertex 20: s = 0, t = 1/19
  EXPECT_FLOAT_EQ(mesh.TexCoords[3 * 20 + 1], 1.0f / 19);
  EXPECT_FLOAT_EQ(mesh.TexCoords[3 * 399], 1.0f);
  EXPECT_FLOAT_EQ(mesh.TexCoords[3 * 399 + 1], 1.0f);
}

TEST(CopyGridMesh, CopiesFacesAndPositionsAndSizesTexCoords) {
  GridMesh grid;
  BuildGrid(grid);
  GridMesh rest;
  CopyGridMesh(grid, rest);
  EXPECT_EQ(rest.FaceCount(), grid.FaceCount());
  EXPECT_EQ(rest.VertexCount(), grid.VertexCount());
  EXPECT_EQ(rest.Faces, grid.Faces);
  ASSERT_EQ(rest.Positions.size(), grid.Positions.size());
  ExpectVec3(rest.Positions[399], 0.5f, 0.5f, 0);
  EXPECT_EQ(rest.TexCoords.size(), grid.TexCoords.size());
}

// Point i * 20 + j has polar angle i * 9 and azimuth j * 18 degrees, with x = sin(polar) *
// sin(azimuth) and y = sin(polar) * cos(azimuth). Azimuth 0 therefore points along +y, not +x.
TEST(BuildSpherePoints, UnitPointsOnTheGivenAngles) {
  BuildSpherePoints();
  ASSERT_EQ(SpherePoints.Count, 400);
  for (int j = 0; j < 20; ++j) ExpectVec3(SpherePoints.Points[j], 0, 0, 1);  // the pole
  const float s9 = std::sin(9.0f * 3.14159265f / 180);
  const float c9 = std::cos(9.0f * 3.14159265f / 180);
  ExpectVec3(SpherePoints.Points[20], 0, s9, c9);                 // i = 1, azimuth 0
  ExpectVec3(SpherePoints.Points[10 * 20 + 5], 1, 0, 0);          // polar 90, azimuth 90
  ExpectVec3(SpherePoints.Points[10 * 20 + 10], 0, -1, 0);        // polar 90, azimuth 180
  for (const Vec3& p : SpherePoints.Points)
    EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f);
}

// Vertices GL receives, in window coordinates, captured with feedback mode.
class GridDrawing : public ::testing::Test {
 protected:
  static constexpr int Side = 190;  // window x = (x + 1) * 95 under identity matrices
  static void SetUpTestSuite() { context_ = std::make_unique<GlTestContext>(Side, Side); }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(context_->ok());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  static float Window(float v) { return (v + 1.0f) * (Side / 2.0f); }

  static std::vector<GLfloat> Capture(void (*draw)(const GridMesh&), const GridMesh& mesh, GLenum type) {
    // Sized before GL gets the pointer, since GL writes into this memory until the mode changes
    // back. The largest capture here is 722 * 35 = 25270 floats; on overflow glRenderMode would
    // return a negative number instead of a count.
    std::vector<GLfloat> buffer(1000000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw(mesh);
    // Leaving feedback mode returns how many floats were written, and the buffer is cut to that.
    buffer.resize(static_cast<size_t>(glRenderMode(GL_RENDER)));
    return buffer;
  }
  static inline std::unique_ptr<GlTestContext> context_;
};

TEST_F(GridDrawing, QuadLinesOutlineEachCellOnce) {
  GridMesh mesh;
  BuildGrid(mesh);
  // 361 cells give four lines each, so an edge between two cells is sent twice.
  const std::vector<GLfloat> fb = Capture([](const GridMesh& m) { DrawGridQuadLines(m, DrawState{}); }, mesh, GL_3D);
  // Each line: a token and two x, y, z vertices.
  ASSERT_EQ(fb.size(), 361u * 4 * 7);
  // The first cell spans 47.5 to 52.5 in the window: 0.5 * 95, then 1/19 * 95 = 5 more.
  const float lo = Window(-0.5f);
  const float hi = Window(1.0f / 19 - 0.5f);
  const float expected[4][4] = {{lo, lo, hi, lo}, {hi, lo, hi, hi}, {hi, hi, lo, hi}, {lo, hi, lo, lo}};
  for (int line = 0; line < 4; ++line) {
    // l[0] is the token; z, at l[3] and l[6], is not compared.
    const GLfloat* l = &fb[static_cast<size_t>(line) * 7];
    EXPECT_NEAR(l[1], expected[line][0], 1e-3f);
    EXPECT_NEAR(l[2], expected[line][1], 1e-3f);
    EXPECT_NEAR(l[4], expected[line][2], 1e-3f);
    EXPECT_NEAR(l[5], expected[line][3], 1e-3f);
  }
}

TEST_F(GridDrawing, TrianglesFollowTheFaceList) {
  GridMesh mesh;
  BuildGrid(mesh);
  const std::vector<GLfloat> fb = Capture([](const GridMesh& m) { DrawGridTriangles(m, DrawState{}); }, mesh, GL_3D_COLOR_TEXTURE);
  // Each triangle: a polygon token, its vertex count and three vertices of
  // x, y, z, r, g, b, a, s, t, r, q.
  constexpr size_t V = 11;
  ASSERT_EQ(fb.size(), 722u * (2 + 3 * V));
  const GLfloat* last = &fb[721 * (2 + 3 * V)];
  EXPECT_EQ(last[1], 3.0f);
  // GL may start a fed-back polygon at another corner; the cyclic order (winding) stays.
  const int corners[3] = {379, 399, 398};
  // Skips the token and the vertex count to reach corner k of the last triangle.
  auto vertex = [&](int k) { return last + 2 + V * static_cast<size_t>(k); };
  int start = 0;
  // Looks for the fed-back corner that lies on vertex 379. The start < 3 test comes first, so no
  // fourth corner is read when none matches.
  while (start < 3 && std::fabs(vertex(start)[0] - Window(mesh.Positions[corners[0]].x)) +
                              std::fabs(vertex(start)[1] - Window(mesh.Positions[corners[0]].y)) > 1e-3f)
    ++start;
  ASSERT_LT(start, 3);
  for (int c = 0; c < 3; ++c) {
    // With start = 2 the corners are read in the order 2, 0, 1.
    const GLfloat* v = vertex((start + c) % 3);
    const size_t corner = static_cast<size_t>(corners[c]);
    EXPECT_NEAR(v[0], Window(mesh.Positions[corner].x), 1e-3f);
    EXPECT_NEAR(v[1], Window(mesh.Positions[corner].y), 1e-3f);
    EXPECT_NEAR(v[7], mesh.TexCoords[3 * corner], 1e-6f);
    EXPECT_NEAR(v[8], mesh.TexCoords[3 * corner + 1], 1e-6f);
  }
}

}  // namespace
