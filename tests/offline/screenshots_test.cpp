#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "offline/screenshots.h"
#include "platform/display.h"

namespace {

namespace fs = std::filesystem;

// Requests out of order, two of them for the same moment, and a frame that passes one
// request's moment: each is saved from the first frame at or after it, and the run ends
// with the frame of the last one.
TEST(Screenshots, EachIsTheFirstFrameAtOrAfterItsMomentAndTheLastEndsTheRun) {
  const fs::path folder = fs::temp_directory_path() / "vantrelline_screenshots_test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  auto file = [&](const char* name) { return (folder / name).string(); };
  SetDisplayOptions({DisplayBackend::Offscreen, false});
  CreateDisplayWindow(4, 3, 32, false, false);

  OfflineHooks hooks = MakeScreenshotHooks(
      {{3000, file("late.png")}, {1000, file("first.png")}, {1000, file("again.png")}, {2000, file("middle.png")}});
  ASSERT_TRUE(hooks.frameDrawn);
  struct Frame {
    int32_t timelineMs;
    bool goOn;
    std::vector<const char*> saved;  // every file there after the frame
  } frames[] = {
      {500, true, {}},
      {1000, true, {"again.png", "first.png"}},
      {2500, true, {"again.png", "first.png", "middle.png"}},
      {3000, false, {"again.png", "first.png", "late.png", "middle.png"}},
  };
  for (const Frame& frame : frames) {
    EXPECT_EQ(hooks.frameDrawn(frame.timelineMs), frame.goOn) << frame.timelineMs;
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(folder)) saved.push_back(entry.path().filename().string());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, std::vector<std::string>(frame.saved.begin(), frame.saved.end())) << frame.timelineMs;
  }
  CloseDisplayWindow();
  fs::remove_all(folder);
}

}  // namespace
