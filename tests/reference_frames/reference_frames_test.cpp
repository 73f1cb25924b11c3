// The player's pictures at the reference moments against the committed reference frames
// (tests/reference_frames, recorded by scripts/record-reference-frames on the fixed path).
// The moments are the grid of the moments file and, found from the schedule, the first,
// middle and last frame of every window, so every fade and every transition between two
// windows is seen. One offline run per drawing path saves every moment; the fixed path must
// equal every reference pixel for pixel, the shader path come within its bound. With
// VANTRELLINE_RECORD_REFERENCE_FRAMES set, the fixed path's run records the references.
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

#include "segments/timeline.h"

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

constexpr int64_t MsPerSecond = 1000;
constexpr const char* RecordVariable = "VANTRELLINE_RECORD_REFERENCE_FRAMES";

// The first, middle and last frame of every window of the schedule on the fixed-step clock
// at `fps` frames per second from 0 (frame k reads floor(k x 1000 / fps)).
std::vector<int32_t> ScheduleMoments(int fps) {
  std::vector<int32_t> moments;
  std::vector<int32_t> window;  // the frames of the window being passed
  auto closeWindow = [&] {
    if (window.empty()) return;
    moments.insert(moments.end(), {window.front(), window[window.size() / 2], window.back()});
    window.clear();
  };
  int row = -1;
  for (int64_t k = 0;; ++k) {
    const int32_t t = static_cast<int32_t>(k * MsPerSecond / fps);
    if (t >= TimelineEndMs) break;
    const int frameRow = FindSegmentRow(t);
    if (frameRow != row) closeWindow();
    row = frameRow;
    if (row >= 0) window.push_back(t);
  }
  closeWindow();
  return moments;
}

// The moments file's grid and the schedule's moments, in order, each once.
std::vector<int32_t> AllMoments(const ReferenceList& list) {
  std::vector<int32_t> moments = ScheduleMoments(std::stoi(list.fps));
  moments.insert(moments.end(), list.moments.begin(), list.moments.end());
  std::sort(moments.begin(), moments.end());
  moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
  return moments;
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
  const std::vector<int32_t> moments = AllMoments(list);
  const bool recording = std::getenv(RecordVariable) != nullptr;
  if (recording && std::string(bound.renderer) != "fixed") GTEST_SKIP() << "the references are the fixed path's";

  char folderTemplate[] = "/tmp/vantrelline-reference-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const fs::path output = folderTemplate;
  std::vector<std::string> arguments = {std::getenv("VANTRELLINE_PLAYER"), "--data", std::getenv("VANTRELLINE_DATA_DIR"),
                                        "--mode", list.mode, "--fps", list.fps, "--renderer", bound.renderer};
  for (int32_t ms : moments) {
    arguments.push_back("--screenshot");
    arguments.push_back(std::to_string(ms) + ":" + (output / FrameName(ms)).string());
  }
  ASSERT_EQ(RunPlayer(arguments), 0);
  if (recording) {
    for (const fs::directory_entry& entry : fs::directory_iterator(references)) {
      if (entry.path().extension() == ".png") fs::remove(entry.path());
    }
    for (int32_t ms : moments) fs::copy_file(output / FrameName(ms), references / FrameName(ms));
    fs::remove_all(output);
    std::printf("recorded %zu reference frames in %s\n", moments.size(), references.c_str());
    return;
  }

  bool allWithin = true;
  int64_t framesDifferent = 0, pixelsDifferent = 0;
  int largest = 0;
  for (int32_t ms : moments) {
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
              bound.renderer, moments.size(), static_cast<long long>(framesDifferent),
              static_cast<long long>(pixelsDifferent), largest);
  if (allWithin) fs::remove_all(output);
  else ADD_FAILURE() << "the player's pictures are kept in " << output;
}

INSTANTIATE_TEST_SUITE_P(Paths, ReferenceFrames,
                         testing::Values(PathBound{"fixed", 0, 1.0}, PathBound{"shader", 2, 0.999}),
                         [](const testing::TestParamInfo<PathBound>& info) { return std::string(info.param.renderer); });

}  // namespace
