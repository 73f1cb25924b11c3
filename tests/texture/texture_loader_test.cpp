// The texture loader on an offscreen GL context: the new texture is bound with texturing
// on and trilinear filters, pictures keep their top row at t = 0, failures are returned
// and still give a usable placeholder, and nothing else of the GL state changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/gl_test_context.h"
#include "texture/texture_loader.h"

namespace {

// The fixture folder from the test environment, else the one beside this source.
std::string Fixture(const std::string& name) {
  const char* root = std::getenv("VANTRELLINE_FIXTURES");
  // An unset or empty variable selects the fallback. That path goes up twice from this source,
  // from tests/texture to tests, and then into fixtures.
  const std::filesystem::path folder =
      root && *root ? std::filesystem::path(root) : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
  return (folder / "pictures" / name).string();
}

// Asks GL for the name bound on the active texture unit. The answer is signed, so tests cast their
// GLuint before comparing.
GLint BoundTexture() {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  return bound;
}

// Reads from whatever texture is bound at the moment, so it describes a loaded picture only while
// the loader's binding is still in place.
GLint TextureParameter(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// Level 0 of the bound texture as RGBA rows, row 0 first (t = 0).
std::vector<uint8_t> BoundLevelZero(GLint& width, GLint& height) {
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  // The cast comes first so that the product is computed in size_t; a 4 x 4 level gives 64 bytes.
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
  // Rows are packed without padding, matching the buffer size above. The setting stays on the
  // shared context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

class TextureLoaderTest : public ::testing::Test {
 protected:
  // One context serves the whole suite, so GL state carries over from test to test and each test
  // has to undo what would disturb the next.
  static void SetUpTestSuite() { context = new GlTestContext(64, 64); }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  // A fatal failure here makes GoogleTest skip the test body, so no GL call runs without a working
  // context.
  void SetUp() override { ASSERT_TRUE(context->ok()) << SDL_GetError(); }

  static GlTestContext* context;
};
GlTestContext* TextureLoaderTest::context = nullptr;

TEST_F(TextureLoaderTest, LoadedPictureIsBoundWithItsTopRowFirst) {
  glDisable(GL_TEXTURE_2D);
  GLuint texture = 0;
  // The result is an optional failure, so false means the picture loaded.
  EXPECT_FALSE(LoadTexture(Fixture("quad.tga"), texture));
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(texture));
  EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

  GLint width = 0, height = 0;
  const std::vector<uint8_t> texels = BoundLevelZero(width, height);
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 4);
  const uint8_t topRow[] = {255, 0, 0, 255};    // red, alpha = brightest colour
  const uint8_t bottomRow[] = {0, 0, 255, 255};  // blue
  EXPECT_EQ(std::memcmp(texels.data(), topRow, 4), 0);
  // The last four bytes are the last texel of the last row: offset 60 of 64, column 3 of row 3.
  EXPECT_EQ(std::memcmp(texels.data() + (texels.size() - 4), bottomRow, 4), 0);

  GLint mipLevels = 0;  // the chain goes down to 1 x 1
  // Receives the width of level 2, not a count of levels: 4, 2, 1. A level that was never defined
  // would report 0.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &mipLevels);
  EXPECT_EQ(mipLevels, 1);
  glDeleteTextures(1, &texture);
}

TEST_F(TextureLoaderTest, EachLoadMakesANewTextureAndLeavesOtherStateAlone) {
  GLfloat textureMatrixBefore[16], textureMatrixAfter[16];
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // An offset matrix, unlike the identity, would reveal a loader that resets or changes it.
  glTranslatef(0.25f, 0.5f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrixBefore);

  GLuint first = 0, second = 0;
  EXPECT_FALSE(LoadTexture(Fixture("quad.tga"), first));
  EXPECT_FALSE(LoadTexture(Fixture("quad.tga"), second));
  // Both textures are still alive here, so GL cannot have reused the first name for the second.
  EXPECT_NE(first, second);
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(second));
  EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
  GLint environment = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  EXPECT_EQ(environment, GL_MODULATE);
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrixAfter);
  EXPECT_EQ(std::memcmp(textureMatrixBefore, textureMatrixAfter, sizeof textureMatrixBefore), 0);

  // Puts the identity back for later tests on the shared context and leaves modelview as the
  // current matrix mode.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  const GLuint textures[] = {first, second};
  glDeleteTextures(2, textures);
}

TEST_F(TextureLoaderTest, FailedLoadsAreReturnedAndGetAGreyPlaceholder) {
  struct Case {
    std::string name;
    int32_t code;
    std::string reason;
  };
  const std::string broken = Fixture("broken.jpg");
  const std::string folder = std::filesystem::path(broken).parent_path().string();
  // Each case reaches a different error: a missing path, an existing file that does not decode, a
  // directory, and a path that uses a regular file as a folder. The first also shows that the name
  // comes back with its backslash intact.
  for (const Case& c : {Case{"texture\\no-such-picture.jpg", ImageErrorFileNotFound, "No such file or directory"},
                        Case{broken, ImageErrorDecodeFailed, "not a JPEG, TGA or PNG picture, or damaged"},
                        Case{folder, ImageErrorNotAFile, "not a regular file"},
                        Case{broken + "/x.jpg", ImageErrorUnreadable, "Not a directory"}}) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Starting from 0 lets the later check prove that the loader stored a texture name even though
    // it failed.
    GLuint texture = 0;
    const std::optional<PictureFailure> failure = LoadTexture(c.name, texture);
    // The loader tells no one; the caller reports what it returns.
    EXPECT_EQ(::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr(), "");
    // Must be fatal, because the lines below dereference the optional.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->name, c.name);
    EXPECT_EQ(failure->code, c.code);
    EXPECT_EQ(failure->reason, c.reason);

    ASSERT_NE(texture, 0u);
    EXPECT_EQ(BoundTexture(), static_cast<GLint>(texture));
    GLint width = 0, height = 0;
    const std::vector<uint8_t> texels = BoundLevelZero(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    // Byte 0 is the first texel's red and byte 3 its alpha; at() throws instead of reading past
    // the end if the level came back empty.
    EXPECT_EQ(texels.at(0), 128);
    EXPECT_EQ(texels.at(3), 128);
    glDeleteTextures(1, &texture);
  }
}

TEST_F(TextureLoaderTest, DecodedPictureFailureNamesTheFileAsShown) {
  std::optional<PictureFailure> failure;
  // The two spellings differ only in the separator, so the check on the name shows that the
  // failure carries the second argument, not the first.
  TextureImage* image = DecodePicture("3ddata/missing.tga", "3ddata\\missing.tga", failure);
  EXPECT_EQ(image, nullptr);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->name, "3ddata\\missing.tga");
  EXPECT_EQ(failure->code, ImageErrorFileNotFound);
}

TEST(FreeImageTest, ProgramFilledImagesAreEmptied) {
  FreeImage(nullptr);
  // The struct is on the stack and is read after the call, so FreeImage may release the pixels but
  // not the struct itself.
  TextureImage image;
  image.ImageWidth = image.ImageHeight = 2;
  // 2 x 2 pixels at 4 bytes each.
  image.ImageDataSize = 16;
  image.ImagePixels = static_cast<uint8_t*>(std::malloc(16));
  image.ImageAlpha = 1;
  // Set to a nonzero value so that the zero expected below can only come from FreeImage.
  image.Unused = 7;
  FreeImage(&image);
  EXPECT_EQ(image.ImagePixels, nullptr);
  EXPECT_EQ(image.ImageWidth, 0);
  EXPECT_EQ(image.ImageDataSize, 0);
  EXPECT_EQ(image.ImageAlpha, 0);
  EXPECT_EQ(image.Unused, 0);
}

}  // namespace
