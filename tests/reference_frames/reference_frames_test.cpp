// The player's pictures at the reference moments against the committed reference frames
// (tests/reference_frames, recorded by scripts/record-reference-frames on the fixed path).
// One offline run per drawing path saves every moment; the fixed path must equal every
// reference pixel for pixel, the shader path come within its bound.
//
// Units: pixels; channel values 0-255; moments in timeline milliseconds.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int RgbChannels = 3;

// The moments file: the frame size, the fixed-step rate and the moments.
struct ReferenceList {
  std::string mode;
  std::string fps;
  std::vector<int32_t> moments;
};

ReferenceList ReadReferenceList(const fs::path& file) {
  ReferenceList list;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "mode") words >> list.mode;
    else if (key == "fps") words >> list.fps;
    else list.moments.push_back(std::stoi(key));
  }
  return list;
}

std::string FrameName(int32_t ms) {
  char name[16];
  std::snprintf(name, sizeof name, "%06d.png", ms);
  return name;
}

// Runs the player with `arguments` (no shell) and returns its exit code, -1 when it could
// not be started or did not end normally.
int RunPlayer(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::unique_ptr<uint8_t, decltype(&stbi_image_free)> rgb{nullptr, &stbi_image_free};
};

Picture ReadPicture(const fs::path& file) {
  Picture picture;
  int channels = 0;
  picture.rgb.reset(stbi_load(file.c_str(), &picture.width, &picture.height, &channels, RgbChannels));
  return picture;
}

// How far a picture is from its reference.
struct FrameDifference {
  int64_t pixels = 0;     // pixels with any channel different
  int64_t beyond = 0;     // pixels with a channel more than the path's tolerance off
  int largest = 0;        // largest difference of one channel
};

FrameDifference ComparePictures(const Picture& a, const Picture& b, int tolerance) {
  FrameDifference difference;
  const int64_t total = static_cast<int64_t>(a.width) * a.height;
  for (int64_t pixel = 0; pixel < total; ++pixel) {
    int largest = 0;
    for (int c = 0; c < RgbChannels; ++c) {
      largest = std::max(largest, std::abs(a.rgb.get()[pixel * RgbChannels + c] - b.rgb.get()[pixel * RgbChannels + c]));
    }
    if (largest > 0) ++difference.pixels;
    if (largest > tolerance) ++difference.beyond;
    difference.largest = std::max(difference.largest, largest);
  }
  return difference;
}

// A drawing path and how close its pictures must come to the references (recorded on the
// fixed path): the fixed path exactly; the shader path with at least 99.9 % of each frame's
// pixels within 2/255 on every channel.
struct PathBound {
  const char* renderer;
  int tolerance;              // of 255
  double minShareWithin;      // of a frame's pixels
};

void PrintTo(const PathBound& bound, std::ostream* out) { *out << bound.renderer; }

class ReferenceFrames : public testing::TestWithParam<PathBound> {};

TEST_P(ReferenceFrames, EveryMomentMatchesItsReference) {
  const PathBound bound = GetParam();
  const fs::path references = VANTRELLINE_REFERENCE_FRAMES_DIR;
  const ReferenceList list = ReadReferenceList(references / "moments");
  ASSERT_FALSE(list.mode.empty() || list.fps.empty() || list.moments.empty()) << references / "moments";

  char folderTemplate[] = "/tmp/vantrelline-reference-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const fs::path output = folderTemplate;
  std::vector<std::string> arguments = {std::getenv("VANTRELLINE_PLAYER"), "--data", std::getenv("VANTRELLINE_DATA_DIR"),
                                        "--mode", list.mode, "--fps", list.fps, "--renderer", bound.renderer};
  for (int32_t ms : list.moments) {
    arguments.push_back("--screenshot");
    arguments.push_back(std::to_string(ms) + ":" + (output / FrameName(ms)).string());
  }
  ASSERT_EQ(RunPlayer(arguments), 0);

  bool allWithin = true;
  int64_t framesDifferent = 0, pixelsDifferent = 0;
  int largest = 0;
  for (int32_t ms : list.moments) {
    SCOPED_TRACE(FrameName(ms));
    const Picture reference = ReadPicture(references / FrameName(ms));
    const Picture drawn = ReadPicture(output / FrameName(ms));
    ASSERT_TRUE(reference.rgb) << "no reference picture; record them with scripts/record-reference-frames";
    ASSERT_TRUE(drawn.rgb) << "the player saved no picture";
    ASSERT_EQ(drawn.width, reference.width);
    ASSERT_EQ(drawn.height, reference.height);
    const FrameDifference difference = ComparePictures(drawn, reference, bound.tolerance);
    const double total = static_cast<double>(drawn.width) * drawn.height;
    const double shareWithin = 1.0 - difference.beyond / total;
    EXPECT_GE(shareWithin, bound.minShareWithin)
        << difference.beyond << " pixels beyond " << bound.tolerance << "/255, largest difference " << difference.largest;
    allWithin = allWithin && shareWithin >= bound.minShareWithin;
    framesDifferent += difference.pixels > 0;
    pixelsDifferent += difference.pixels;
    largest = std::max(largest, difference.largest);
  }
  std::printf("%s path: %zu frames, %lld with any pixel different, %lld pixels different in all, largest difference %d/255\n",
              bound.renderer, list.moments.size(), static_cast<long long>(framesDifferent),
              static_cast<long long>(pixelsDifferent), largest);
  if (allWithin) fs::remove_all(output);
  else ADD_FAILURE() << "the player's pictures are kept in " << output;
}

INSTANTIATE_TEST_SUITE_P(Paths, ReferenceFrames,
                         testing::Values(PathBound{"fixed", 0, 1.0}, PathBound{"shader", 2, 0.999}),
                         [](const testing::TestParamInfo<PathBound>& info) { return std::string(info.param.renderer); });

}  // namespace
