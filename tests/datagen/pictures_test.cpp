// The generated 2D pictures: deterministic, all present and decodable, and shaped for the
// way the player blends them.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datagen.h"

namespace fs = std::filesystem;

namespace {

// A load that fails leaves rgba empty. At and Brightest do no bounds check, so callers must first
// make sure that pixels exist and keep x below width and y below height.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // 4 bytes per pixel, top row first
  // The row product is widened to size_t before the multiplication. In a picture 2048 wide, pixel
  // (3, 1) starts at byte (1 * 2048 + 3) * 4 = 8204.
  const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  // Takes the largest of red, green and blue and ignores alpha, so (10, 200, 30) gives 200.
  int Brightest(int x, int y) const { return std::max({At(x, y)[0], At(x, y)[1], At(x, y)[2]}); }
};

// Gives 13 fixed names and then 30 numbered frames, 43 in all. The decoding and repeatability
// tests both walk this list, so a picture missing from it escapes both.
std::vector<std::string> ListedFiles() {
  std::vector<std::string> files = {"load.jpg", "border.jpg", "buborek.tga", "fust.tga", "tollervanquis.jpg",
                                    "vantrelline.jpg", "corner_logo.jpg", "lens.tga", "doktorbacsi.jpg",
                                    "uvegek.jpg", "credits.jpg", "texture.tga", "greets.tga"};
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    // The number is padded to two digits: 1 gives agy01.jpg and 30 gives agy30.jpg, nine
    // characters that fit the buffer with their terminator.
    std::snprintf(name, sizeof name, "agy%02d.jpg", i);
    files.push_back(name);
  }
  return files;
}

std::string ReadBytes(const fs::path& file) {
  // Binary mode rules out any translation of line endings. A file that cannot be opened reads as
  // an empty string, not as an error.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path FreshFolder(const std::string& name) {
  // The process id keeps test runs going on at the same time apart; the name keeps apart the two
  // folders of one run.
  const fs::path folder = fs::temp_directory_path() / ("vantrelline_pictures_" + name + "_" + std::to_string(::getpid()));
  // Leftovers under the same name must go first, or an old picture could stand in for one that was
  // not written.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

class PicturesTest : public ::testing::Test {
 protected:
  // The pictures are generated once for the whole suite, and the tests only read them. The exit
  // code is kept so that a test can assert it itself.
  static void SetUpTestSuite() {
    folder_ = FreshFolder("a");
    result_ = GeneratePictures(folder_);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  static Picture Load(const std::string& name) {
    Picture picture;
    int channels = 0;
    // Asking for 4 channels gives every picture the same layout; for a JPEG, which has no alpha,
    // stb_image fills in 255.
    unsigned char* pixels = stbi_load((folder_ / "texture" / name).c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels) {
      // The pixels are copied so that the Picture owns them and stb_image's buffer can be freed at
      // once.
      picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
      stbi_image_free(pixels);
    }
    return picture;
  }

  static inline fs::path folder_;
  // Starts at a value other than 0, so success is seen only if generation really ran.
  static inline int result_ = -1;
};

TEST_F(PicturesTest, EveryListedFileDecodesWithinItsSizeLimit) {
  ASSERT_EQ(result_, 0);
  for (const std::string& name : ListedFiles()) {
    SCOPED_TRACE(name);
    const Picture picture = Load(name);
    // Stops the whole test at the first file that does not decode, and prints stb_image's reason.
    ASSERT_FALSE(picture.rgba.empty()) << stbi_failure_reason();
    const bool fullScreen = name == "border.jpg" || name == "vantrelline.jpg" || name == "doktorbacsi.jpg" ||
                            name == "uvegek.jpg" || name == "credits.jpg";
    const int limit = fullScreen ? 1024 : 512;
    // The strip is wider than either limit, so it is held to an exact size instead.
    if (name == "greets.tga") {
      EXPECT_EQ(picture.width, 2048);
      EXPECT_EQ(picture.height, 128);
    } else {
      EXPECT_LE(picture.width, limit);
      EXPECT_LE(picture.height, limit);
    }
  }
}

TEST_F(PicturesTest, TwoRunsWriteIdenticalBytes) {
  ASSERT_EQ(result_, 0);
  const fs::path second = FreshFolder("b");
  ASSERT_EQ(GeneratePictures(second), 0);
  for (const std::string& name : ListedFiles()) {
    SCOPED_TRACE(name);
    const std::string first = ReadBytes(folder_ / "texture" / name);
    // Two missing files would both read as empty and compare equal, so the first must have
    // content.
    EXPECT_FALSE(first.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files in full.
    EXPECT_TRUE(first == ReadBytes(second / "texture" / name));
  }
  fs::remove_all(second);
}

TEST_F(PicturesTest, GreetingsStripIsOpaqueTextOnFullyClearTexels) {
  const Picture strip = Load("greets.tga");
  ASSERT_EQ(strip.width, 2048);
  ASSERT_EQ(strip.height, 128);
  // The outermost ring of texels must have alpha 0: rows 0 and 127 here, columns 0 and 2047 in the
  // next loop.
  for (int x = 0; x < strip.width; ++x) {
    ASSERT_EQ(strip.At(x, 0)[3], 0) << "top border x " << x;
    ASSERT_EQ(strip.At(x, strip.height - 1)[3], 0) << "bottom border x " << x;
  }
  for (int y = 0; y < strip.height; ++y) {
    ASSERT_EQ(strip.At(0, y)[3], 0) << "left border y " << y;
    ASSERT_EQ(strip.At(strip.width - 1, y)[3], 0) << "right border y " << y;
  }
  // Opaque, light letters reach from near s = 0 to near s = 1.
  int first = strip.width, last = -1;
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x)
      if (strip.At(x, y)[3] == 255) {
        // Only texels with alpha 255 are tested for lightness; partly transparent ones are passed
        // over.
        EXPECT_GE(strip.Brightest(x, y), 200) << x << "," << y;
        first = std::min(first, x), last = std::max(last, x);
      }
  // last is still -1 if no opaque texel was found.
  ASSERT_GE(last, 0) << "no opaque text";
  // With a width of 2048 the text must start left of column 102 and reach beyond column 1945.
  EXPECT_LT(first, strip.width / 20);
  EXPECT_GT(last, strip.width * 19 / 20);
}

TEST_F(PicturesTest, BrainFramesAreDarkInkOnALightGround) {
  // Empty at first, so the first frame passes the comparison; from then on it holds the frame
  // before.
  std::vector<unsigned char> previous;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "agy%02d.jpg", i);
    SCOPED_TRACE(name);
    const Picture frame = Load(name);
    ASSERT_FALSE(frame.rgba.empty());
    long light = 0, dark = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const int level = frame.Brightest(x, y);
        // Each comparison adds 0 or 1. Levels from 80 to 179 count as neither light nor dark.
        light += level >= 180;
        dark += level < 80;
      }
    // For a 256 by 256 frame there are 65536 pixels: more than 43690 must be light and more than
    // 655 dark.
    const long pixels = static_cast<long>(frame.width) * frame.height;
    // Most of the box is light ground (the ink lines take a larger share at small sizes).
    EXPECT_GT(light, pixels * 2 / 3) << "the ground must let the scene through";
    EXPECT_GT(dark, pixels / 100) << "the drawing needs dark lines";
    EXPECT_NE(frame.rgba, previous) << "consecutive frames must differ";
    previous = frame.rgba;
  }
}

// Sprites are added to the scene: any light on their edges would show the square.
TEST_F(PicturesTest, SpritesFadeToBlackAtTheirEdges) {
  for (const char* name : {"buborek.tga", "fust.tga", "lens.tga"}) {
    SCOPED_TRACE(name);
    const Picture sprite = Load(name);
    ASSERT_FALSE(sprite.rgba.empty());
    int edgeMax = 0, brightest = 0;
    for (int y = 0; y < sprite.height; ++y)
      for (int x = 0; x < sprite.width; ++x) brightest = std::max(brightest, sprite.Brightest(x, y));
    // One index walks all four sides by scaling i to a row for the left and right columns. In a 64
    // by 32 sprite, i = 63 gives row 31, so the row stays below the height.
    for (int i = 0; i < sprite.width; ++i)
      edgeMax = std::max({edgeMax, sprite.Brightest(i, 0), sprite.Brightest(i, sprite.height - 1),
                          sprite.Brightest(0, i * sprite.height / sprite.width),
                          sprite.Brightest(sprite.width - 1, i * sprite.height / sprite.width)});
    EXPECT_LE(edgeMax, 2);
    // Without this an entirely black sprite would pass the edge check.
    EXPECT_GE(brightest, 200) << "the sprite should carry light";
  }
}

// Pictures blended by alpha = brightest channel must keep black holes for the scene.
TEST_F(PicturesTest, OverlaysLeaveTheirMiddlesSeeThrough) {
  struct Case {
    const char* name;
    double minimumBlackShare;  // of the whole picture
  };
  for (const Case& c : {Case{"border.jpg", 0.85}, Case{"uvegek.jpg", 0.5}, Case{"doktorbacsi.jpg", 0.5}}) {
    SCOPED_TRACE(c.name);
    const Picture picture = Load(c.name);
    ASSERT_FALSE(picture.rgba.empty());
    long black = 0;
    // Levels up to 8 count as black, which leaves room for the small errors of JPEG compression.
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) black += picture.Brightest(x, y) <= 8;
    // The share is taken of all pixels: at 0.5, a 1024 by 1024 picture needs more than 524288
    // black ones.
    EXPECT_GT(black, c.minimumBlackShare * picture.width * picture.height);
    // The share alone could be met with a covered middle, so one point near it is tested too:
    // (614, 384) in a 1024 by 768 picture.
    EXPECT_LE(picture.Brightest(picture.width * 3 / 5, picture.height / 2), 8) << "the centre is covered";
  }
}

TEST(PicturesErrors, UnwritableFolderFailsWithAnExitCode) {
  // A plain file takes the path where a folder is needed, so nothing can be created below it. The
  // stream that writes it is closed at the end of its own statement, before the generator runs.
  const fs::path blocker = fs::temp_directory_path() / ("vantrelline_pictures_blocker_" + std::to_string(::getpid()));
  { std::ofstream(blocker) << "a file where the folder should be"; }
  EXPECT_NE(GeneratePictures(blocker), 0);
  fs::remove(blocker);
}

}  // namespace
