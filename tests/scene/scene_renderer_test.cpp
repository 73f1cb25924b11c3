/*
 * Draws small scenes built in code into a 64 x 64 frame and reads single pixels back to check
 * which objects appear, and in what colour. The tests share one GL context and the global
 * SceneEngine, so the fixture resets the engine and clears the frame before each test. Scenes
 * start from one fixed camera, and the pixel helpers repeat its projection by hand, so camera and
 * helpers must change together. Other tests check the GL state and engine fields left behind, how
 * textures are loaded, and that a scene lacking a camera track is refused.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "common/gl_test_context.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "scene/scene_utils.h"
#include "scene_fixtures.h"

namespace {

constexpr int FrameSide = 64;
constexpr float QuadHalf = 2.0f;
// Levels rarely land on whole bytes: 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75, so the expected 128
// and 64 need some slack for rounding.
constexpr int ColourTolerance = 3;

// The test camera: eye 10 units in front of the x-z plane, 90 degrees vertical field of
// view, aspect 4/3 on a square frame. A point (x, 0, z) lands on this pixel.
int PixelX(float x) { return static_cast<int>(std::lround(FrameSide / 2.0 * (1.0 + x / (10.0 * 4.0 / 3.0)))); }
// Half the view is 10 units high at distance 10, so z = 4 gives 32 * 1.4 = 44.8, row 45. Only
// points at y = 0 map exactly.
int PixelY(float z) { return static_cast<int>(std::lround(FrameSide / 2.0 * (1.0 + z / 10.0))); }

// Created on first use and then kept for the whole run, so GL state set by one test is still there
// in the next unless something resets it.
GlTestContext& Context() {
  static GlTestContext context(FrameSide, FrameSide);
  return context;
}

Material MakeMaterial(float additiveLevel, uint8_t alphaMode) {
  Material material;
  material.AdditiveLevel = additiveLevel;
  material.AlphaMode = alphaMode;
  return material;
}

// A square in the x-z plane around (cx, 0, cz), facing the camera, two triangles.
SceneObject MakeQuad(const char* name, float cx, float cz, int32_t material) {
  SceneObject quad;
  quad.Name = name;
  // Corners run lower left, lower right, upper right, upper left. The texture coordinates in
  // MakePassScene and the triangle positions probed by the tests depend on this order.
  quad.Vertices = {{cx - QuadHalf, 0, cz - QuadHalf}, {cx + QuadHalf, 0, cz - QuadHalf},
                   {cx + QuadHalf, 0, cz + QuadHalf}, {cx - QuadHalf, 0, cz + QuadHalf}};
  quad.Faces = {{{0, 1, 2}}, {{0, 2, 3}}};  // lower-right, then upper-left triangle
  quad.MaterialIndex = material;
  return quad;
}

Scene MakeCameraOnly() {
  Scene scene = MakeCameraScene({{0, 0, -10, 0}}, {{0, 0, 0, 0}});
  scene.FieldOfView = static_cast<float>(std::numbers::pi / 2);
  scene.NearPlane = 0.0001f;  // 1 scene unit after WorldScale
  scene.FarPlane = 0.01f;     // 100 scene units
  return scene;
}

// A 2 x 2 texture, nearest filtering: first row red, green; second row blue, white.
GLuint MakeCheckerTexture() {
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would be
  // incomplete without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  return texture;
}

// The values index QuadCentres, materialOf and Scene::Objects alike, so a new case must take the
// same position in all of them.
enum QuadIndex { Opaque, Additive, AlphaTested, NegativeLevel, OtherAlphaMode, Invisible, Coloured, Textured };
const struct {
  float x, z;
} QuadCentres[] = {{-9, 4}, {-3, 4}, {3, 4}, {9, 4}, {-9, -4}, {-3, -4}, {3, -4}, {9, -4}};

// One quad per case of the passes, laid out in two rows of four.
Scene MakePassScene(GLuint texture) {
  Scene scene = MakeCameraOnly();
  scene.Materials = {MakeMaterial(0, 0), MakeMaterial(0.25f, 0), MakeMaterial(0.5f, 1),
                     MakeMaterial(-0.5f, 0), MakeMaterial(0, 2), MakeMaterial(0, 0)};
  scene.Materials[5].Textured = 1;
  scene.Materials[5].TextureName = texture;
  // Invisible and Coloured share the opaque material 0, so only the Visible flag keeps the first
  // off the screen and only the colour vertex turns the second red.
  const int32_t materialOf[] = {0, 1, 2, 3, 4, 0, 0, 5};
  for (int i = 0; i < 8; ++i) {
    scene.Objects.push_back(MakeQuad("quad", QuadCentres[i].x, QuadCentres[i].z, materialOf[i]));
  }
  scene.Objects[Invisible].Visible = 0;
  SceneObject& coloured = scene.Objects[Coloured];
  coloured.HasCVertices = 1;
  coloured.CVertices = {{1, 0, 0}};
  coloured.CFaces = {{{0, 0, 0}}, {{0, 0, 0}}};
  SceneObject& textured = scene.Objects[Textured];
  textured.HasTexCoords = 1;
  textured.TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Reusing the vertex faces works because the four texture coordinates are listed in the same
  // corner order as the vertices.
  textured.TFaces = textured.Faces;
  return scene;
}

std::array<uint8_t, 4> PixelAt(float x, float z) { return Context().Pixel(PixelX(x), PixelY(z)); }

// Alpha, the fourth byte, is not compared.
void ExpectRgb(const std::array<uint8_t, 4>& pixel, int r, int g, int b, const std::string& what) {
  EXPECT_NEAR(pixel[0], r, ColourTolerance) << what;
  EXPECT_NEAR(pixel[1], g, ColourTolerance) << what;
  EXPECT_NEAR(pixel[2], b, ColourTolerance) << what;
}

void ExpectCentreGrey(QuadIndex quad, int grey, const std::string& what) {
  ExpectRgb(PixelAt(QuadCentres[quad].x, QuadCentres[quad].z), grey, grey, grey, what);
}

class SceneRenderer : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a working
    // context.
    ASSERT_TRUE(Context().ok());
    ResetSceneEngine();
    InitRender();
    // Tests read 0 as "nothing drawn here", which needs a black background. The colour is set
    // after InitRender so that it is the one ClearFrame uses.
    glClearColor(0, 0, 0, 0);
    ClearFrame();
  }
};

TEST_F(SceneRenderer, ThreePassesAndWhatTheyLeave) {
  const Scene scene = MakePassScene(MakeCheckerTexture());
  // Half brightness tells the passes apart: opaque gives 128, while a pass that ignores
  // SceneColour can still reach 255.
  SetSceneColour(0.5f, 0.5f, 0.5f);
  ASSERT_TRUE(RenderScene(scene, 0.0f));

  ExpectCentreGrey(Opaque, 128, "opaque pass uses SceneColour");
  ExpectCentreGrey(Additive, 64, "additive pass uses the material's level");
  // This material's level is 0.5, so a pass that applied it would give about 128 instead of 255.
  ExpectCentreGrey(AlphaTested, 255, "alpha-tested pass at full brightness, level ignored");
  ExpectCentreGrey(NegativeLevel, 0, "negative level: no pass");
  ExpectCentreGrey(OtherAlphaMode, 0, "alpha mode 2: no pass");
  ExpectCentreGrey(Invisible, 0, "invisible");
  ExpectRgb(PixelAt(QuadCentres[Coloured].x, QuadCentres[Coloured].z), 128, 0, 0, "colour vertices");
  // v is sent mirrored (1 - v): the quad's lower-left corner shows the texture's second row.
  const float tx = QuadCentres[Textured].x, tz = QuadCentres[Textured].z;
  // One unit left of and below the centre, u = v = 0.25. Mirrored, v becomes 0.75, which picks the
  // blue texel, and SceneColour halves it to 128.
  ExpectRgb(PixelAt(tx - 1, tz - 1), 0, 0, 128, "texture lower left");
  ExpectRgb(PixelAt(tx + 1, tz + 1), 0, 128, 0, "texture upper right");

  GLint value = 0;
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  // The 0.5 set above is gone: SceneColour is back at 1 once RenderScene returns, so a caller has
  // to set it again for each frame.
  EXPECT_EQ(SceneEngine.SceneColour[0], 1.0f);
  EXPECT_EQ(SceneEngine.SceneColour[2], 1.0f);
  EXPECT_EQ(SceneEngine.CameraEye.y, -10.0f);
  EXPECT_EQ(SceneEngine.CameraTarget.y, 0.0f);

  // What RenderScene skips, a direct call draws.
  for (QuadIndex quad : {NegativeLevel, OtherAlphaMode, Invisible}) DrawSceneObject(scene, quad, 0.0f, DrawState{});
  // These three pixels were 0 above, so the 255 can only come from the direct calls.
  ExpectCentreGrey(NegativeLevel, 255, "drawn directly");
  ExpectCentreGrey(OtherAlphaMode, 255, "drawn directly");
  ExpectCentreGrey(Invisible, 255, "drawn directly");

  // RenderScene left GL_MODELVIEW, so a different mode is set first; finding it unchanged shows
  // that ObjectNotFound returns without switching the matrix mode.
  glMatrixMode(GL_PROJECTION);
  DrawSceneObject(scene, ObjectNotFound, 0.0f, DrawState{});
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_PROJECTION);
}

TEST_F(SceneRenderer, AdditivePassAddsToWhatIsBehindAndLeavesDepthAlone) {
  // Nearest first: an additive quad, half of an alpha-tested quad behind it, and an opaque
  // quad behind both. Where only the opaque quad is behind, the additive one adds to it;
  // where the alpha-tested quad is behind too, that quad is drawn afterwards and covers both.
  Scene scene = MakeCameraOnly();
  scene.Materials = {MakeMaterial(0, 0), MakeMaterial(0.25f, 0), MakeMaterial(0, 1)};
  const struct {
    float x, depth;
    int32_t material;
  } quads[] = {{0, 0, 1}, {2, 1, 2}, {0, 2, 0}};
  for (const auto& q : quads) {
    SceneObject quad = MakeQuad("quad", q.x, 0, q.material);
    // The eye is at y = -10, so a larger y is farther away: the quads lie at distances 10, 11 and
    // 12.
    for (Vec3& v : quad.Vertices) v.y = q.depth;
    scene.Objects.push_back(quad);
  }
  SetSceneColour(0.5f, 0.5f, 0.5f);
  ASSERT_TRUE(RenderScene(scene, 0.0f));
  // The farther quads shrink slightly, but this pixel still meets the opaque quad at about x =
  // -1.2 and misses the alpha-tested one, which starts at x = 0.
  ExpectRgb(PixelAt(-1, 0), 128 + 64, 128 + 64, 128 + 64, "additive over opaque");
  // If the additive quad wrote depth, the alpha-tested quad behind it would fail the depth test
  // and the pixel would stay near 192.
  ExpectRgb(PixelAt(1, 0), 255, 255, 255, "alpha-tested quad behind the additive one");
}

TEST_F(SceneRenderer, SceneWithoutObjectsOnlySetsTheProjection) {
  // Having nothing to draw still counts as success; a missing camera track does not.
  ASSERT_TRUE(RenderScene(MakeCameraOnly(), 0.0f));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
}

TEST_F(SceneRenderer, ObjectsMoveAlongTheirPositionTrack) {
  Scene scene = MakeCameraOnly();
  scene.Materials = {MakeMaterial(0, 0)};
  scene.Objects = {MakeQuad("mover", -6, 0, 0)};
  // Track values are added to the vertices: frame 5 is halfway to 12, so the quad centred on x =
  // -6 moves to x = 0.
  scene.Objects[0].PositionKeys = {{0, 0, 0, 0}, {10, 12, 0, 0}};

  ASSERT_TRUE(RenderScene(scene, 5.0f));
  ExpectRgb(PixelAt(0, 0), 255, 255, 255, "moved by 6 at frame 5");
  ExpectRgb(PixelAt(-6, 0), 0, 0, 0, "no longer at its vertices");
}

TEST_F(SceneRenderer, BadIndicesFromAFileAreNotDrawn) {
  Scene built = MakeCameraOnly();
  built.Materials = {MakeMaterial(0, 0)};
  built.Objects = {MakeQuad("half", -5, 0, 0), MakeQuad("nomaterial", 5, 0, 3)};
  built.Objects[0].Faces[0].Corners[1] = 1000;  // the lower-right triangle
  // The scene goes through bytes because parsing is what marks bad faces and materials. Parsing
  // also adds 0.0001 to the near plane, which moves it to 2 scene units, still well in front of
  // the quads at 10.
  const std::string bytes = SerializeScene(built);
  Scene scene;
  testing::internal::CaptureStderr();
  ASSERT_EQ(ParseSceneBytes(scene, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "bad.3dv"), 0);
  testing::internal::GetCapturedStderr();

  ASSERT_TRUE(RenderScene(scene, 0.0f));
  ExpectRgb(PixelAt(-6, 1), 255, 255, 255, "upper-left triangle drawn");
  ExpectRgb(PixelAt(-4, -1), 0, 0, 0, "lower-right triangle with the bad index skipped");
  ExpectRgb(PixelAt(5, 0), 0, 0, 0, "object with a bad material skipped");
  // Unlike an invisible object or a negative level, a bad material index also stops a direct call.
  DrawSceneObject(scene, 1, 0.0f, DrawState{});
  ExpectRgb(PixelAt(5, 0), 0, 0, 0, "not drawn directly either");
}

TEST_F(SceneRenderer, MaterialTexturesComeFromTheirFiles) {
  // A 1 x 1 32-bit TGA: the file has its own alpha channel.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrelline_scene_textures";
  std::filesystem::create_directories(folder);
  const uint8_t tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 10, 20, 30, 128};
  // The temporary stream closes at the end of this statement, so the picture is completely written
  // before it is loaded.
  std::ofstream((folder / "glass.tga").string(), std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);

  Scene scene;
  scene.Materials = {MakeMaterial(0, 0), MakeMaterial(0, 1)};
  scene.Materials[0].TextureFile = "Glass.TGA";  // found whatever the letter case
  scene.Materials[1].TextureFile = "missing.jpg";
  // A made-up name and an AlphaMode of 1 let the checks below show that both are replaced even
  // when the picture cannot be loaded.
  scene.Materials[1].TextureName = 9999;

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const std::vector<PictureFailure> failures = LoadSceneTextures(scene, folder.string());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(scene.Materials[0].AlphaMode, 1);
  EXPECT_TRUE(glIsTexture(scene.Materials[0].TextureName));
  EXPECT_EQ(scene.Materials[1].AlphaMode, 0);
  EXPECT_NE(scene.Materials[1].TextureName, 9999u);
  // A failed picture still leaves the material with a real texture name.
  EXPECT_TRUE(glIsTexture(scene.Materials[1].TextureName));
  // The missing picture is returned, named as the material names it; nothing is printed.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].name, "missing.jpg");
  EXPECT_EQ(failures[0].code, ImageErrorFileNotFound);
  EXPECT_EQ(out + err, "");
  std::filesystem::remove_all(folder);

  // No materials: no texture state changes.
  GLint bound = 0, boundAfter = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // Disabled beforehand so that a call which enabled texturing would be noticed.
  glDisable(GL_TEXTURE_2D);
  Scene noMaterials;
  EXPECT_TRUE(LoadSceneTextures(noMaterials, folder.string()).empty());
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundAfter);
  EXPECT_EQ(boundAfter, bound);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SceneRenderer, SceneWithoutCameraTrackIsRefusedWithNothingDrawn) {
  const Scene scene = MakeCameraScene({{0, 0, -10, 0}}, {});
  // The eye position and matrix mode get unusual values, so any change made before the refusal
  // would show.
  SceneEngine.CameraEye = Vec3{1, 2, 3};
  glMatrixMode(GL_TEXTURE);
  EXPECT_FALSE(RenderScene(scene, 0.0f));
  EXPECT_FALSE(SetupSceneCamera(scene, 0.0f));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_TEXTURE);
  EXPECT_EQ(SceneEngine.CameraEye.x, 1.0f);
  // The context outlives this test, so the unusual matrix mode is not left for the next one.
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace
