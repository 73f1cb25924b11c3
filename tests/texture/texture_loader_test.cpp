// The texture loader on an offscreen GL context: the new texture is bound with texturing
// on and trilinear filters, pictures keep their top row at t = 0, failures are reported
// and still give a usable placeholder, and nothing else of the GL state changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/gl_test_context.h"
#include "platform/message_box.h"
#include "texture/texture_loader.h"

namespace {

// The fixture folder from the test environment, else the one beside this source.
std::string Fixture(const std::string& name) {
  // Unset and empty variables are treated alike. The fallback climbs two levels from this source,
  // tests/texture and then tests, so fixtures is looked up under tests.
  const char* root = std::getenv("VANTRELLINE_FIXTURES");
  const std::filesystem::path folder =
      root && *root ? std::filesystem::path(root) : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
  return (folder / "pictures" / name).string();
}

// The kinds of the boxes shown since the last clear.
std::vector<MessageBoxKind> BoxesShown;
// Adds to the list instead of keeping the last kind, so a comparison of the whole list also
// notices a second box.
void RecordBox(const std::string&, MessageBoxKind kind) { BoxesShown.push_back(kind); }

GLint BoundTexture() {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  return bound;
}

// Asks the texture bound at the moment of the call, so it has to run before the test binds or
// deletes anything.
GLint TextureParameter(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// Level 0 of the bound texture as RGBA rows, row 0 first (t = 0).
std::vector<uint8_t> BoundLevelZero(GLint& width, GLint& height) {
  // The size is read first because glGetTexImage writes width * height * 4 bytes without knowing
  // how large the buffer is.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
  // Rows must be packed without gaps: an alignment of 8 would pad rows of odd width and write past
  // the end of texels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

// One context serves the whole suite, so GL state set in one test is still there in the next.
// Tests therefore delete their textures and put back what they change.
class TextureLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context = new GlTestContext(64, 64); }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  // A fatal failure in SetUp makes the framework skip the test body, so no GL call runs without a
  // context.
  void SetUp() override { ASSERT_TRUE(context->ok()) << SDL_GetError(); }

  static GlTestContext* context;
};
GlTestContext* TextureLoaderTest::context = nullptr;

TEST_F(TextureLoaderTest, LoadedPictureIsBoundWithItsTopRowFirst) {
  glDisable(GL_TEXTURE_2D);
  GLuint texture = 0;
  LoadTexture(Fixture("quad.tga"), texture);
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
  // One texel stands for each row: 4 x 4 texels take 64 bytes, so the first compare reads bytes 0
  // to 3 and this one 60 to 63, the last texel of row 3.
  EXPECT_EQ(std::memcmp(texels.data() + (texels.size() - 4), bottomRow, 4), 0);

  GLint mipLevels = 0;  // the chain goes down to 1 x 1
  // The value read is a width: level 0 is 4 wide, level 1 is 2 and level 2 is 1. A level that was
  // never made answers 0, and the trilinear filter needs the complete chain.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &mipLevels);
  EXPECT_EQ(mipLevels, 1);
  glDeleteTextures(1, &texture);
}

TEST_F(TextureLoaderTest, EachLoadMakesANewTextureAndLeavesOtherStateAlone) {
  GLfloat textureMatrixBefore[16], textureMatrixAfter[16];
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // A matrix other than identity is needed here: had it been identity, a loader that resets it
  // would go unnoticed.
  glTranslatef(0.25f, 0.5f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrixBefore);

  GLuint first = 0, second = 0;
  LoadTexture(Fixture("quad.tga"), first);
  LoadTexture(Fixture("quad.tga"), second);
  // The first texture still exists when the second is made, so GL cannot hand out the same name
  // again.
  EXPECT_NE(first, second);
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(second));
  EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
  GLint environment = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  EXPECT_EQ(environment, GL_MODULATE);
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrixAfter);
  EXPECT_EQ(std::memcmp(textureMatrixBefore, textureMatrixAfter, sizeof textureMatrixBefore), 0);

  // The shared context would otherwise carry the shifted texture matrix into later tests.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  const GLuint textures[] = {first, second};
  glDeleteTextures(2, textures);
}

TEST_F(TextureLoaderTest, FailedLoadsAreReportedAndGetAGreyPlaceholder) {
  struct Case {
    std::string name;
    bool notFoundBox;
    std::string reasonLine;  // on standard error when there is no box
  };
  const std::string broken = Fixture("broken.jpg");
  const std::string folder = std::filesystem::path(broken).parent_path().string();
  // Four ways to fail: a missing file, a file that cannot be decoded, a folder, and a path that
  // goes through a regular file. For the last the system answers "Not a directory", so it is
  // expected as a reason line and not as a missing file.
  for (const Case& c : {Case{"texture\\no-such-picture.jpg", true, ""},
                        Case{broken, false, "Texture Loader: " + broken + ": not a JPEG, TGA or PNG picture, or damaged\n"},
                        Case{folder, false, "Texture Loader: " + folder + ": not a regular file\n"},
                        Case{broken + "/x.jpg", false, "Texture Loader: " + broken + "/x.jpg: Not a directory\n"}}) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The list is global, so the box of the first case would otherwise be counted in the later
    // ones.
    BoxesShown.clear();
    SetMessageBoxObserver(RecordBox);
    GLuint texture = 0;
    LoadTexture(c.name, texture);
    SetMessageBoxObserver(nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(out, " ERROR \n");
    const std::string boxLine = "Texture Loader Error Message: File not found : " + c.name + "\n";
    // Comparing two truth values checks both directions: the line must be there when a box is
    // expected and absent when not.
    EXPECT_EQ(err.find(boxLine) != std::string::npos, c.notFoundBox) << err;
    if (!c.notFoundBox) {
      EXPECT_EQ(err, c.reasonLine);
    }
    // The box is a plain one, without the error icon.
    EXPECT_EQ(BoxesShown, c.notFoundBox ? std::vector<MessageBoxKind>{MessageBoxKind::Information}
                                        : std::vector<MessageBoxKind>{});

    ASSERT_NE(texture, 0u);
    EXPECT_EQ(BoundTexture(), static_cast<GLint>(texture));
    GLint width = 0, height = 0;
    const std::vector<uint8_t> texels = BoundLevelZero(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    // Bytes 0 and 3 are red and alpha of the first texel. at() throws on an empty level instead of
    // reading outside the vector.
    EXPECT_EQ(texels.at(0), 128);
    EXPECT_EQ(texels.at(3), 128);
    glDeleteTextures(1, &texture);
  }
}

TEST_F(TextureLoaderTest, ReportingLoadNamesTheFileAsShown) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The two names differ only in their separator, which shows that the message uses the second
  // one.
  TextureImage* image = LoadImageReporting("3ddata/missing.tga", "3ddata\\missing.tga");
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(image, nullptr);
  EXPECT_NE(err.find("File not found : 3ddata\\missing.tga\n"), std::string::npos) << err;
}

TEST(FreeImageTest, ProgramFilledImagesAreEmptied) {
  FreeImage(nullptr);
  TextureImage image;
  image.ImageWidth = image.ImageHeight = 2;
  image.ImageDataSize = 16;
  image.ImagePixels = static_cast<uint8_t*>(std::malloc(16));
  image.ImageAlpha = 1;
  image.Unused = 7;
  // The structure lives on the stack and its pixels come from malloc, so only the pixels may be
  // released, and only with free. The fields start out nonzero to make the reset visible.
  FreeImage(&image);
  EXPECT_EQ(image.ImagePixels, nullptr);
  EXPECT_EQ(image.ImageWidth, 0);
  EXPECT_EQ(image.ImageDataSize, 0);
  EXPECT_EQ(image.ImageAlpha, 0);
  EXPECT_EQ(image.Unused, 0);
}

}  // namespace
