#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

ProgramOptions Parse(const std::vector<std::string>& args) {
  ProgramOptions options;
  std::string error;
  EXPECT_TRUE(ParseOptions(args, options, error)) << error;
  return options;
}

TEST(Options, NoArgumentsIsTheClassicRun) {
  ProgramOptions options = Parse({});
  EXPECT_FALSE(options.modeGiven);
  EXPECT_TRUE(options.vsync);
  EXPECT_EQ(options.fromMs, 0);
  EXPECT_EQ(options.untilMs, TimelineEndMs);
  EXPECT_EQ(options.fps, 0);
  EXPECT_FALSE(IsOfflineRun(options));
}

TEST(Options, GoodValues) {
  ProgramOptions options = Parse({"--mode", "1x2", "--windowed", "--no-vsync", "--from=1500", "--until",
                                  "90000", "--fps", "30", "--data", "some dir"});
  EXPECT_TRUE(options.modeGiven);
  EXPECT_EQ(options.width, 1);
  EXPECT_EQ(options.height, 2);
  EXPECT_EQ(options.colourBits, 32);
  EXPECT_FALSE(options.fullScreen);
  EXPECT_FALSE(options.vsync);
  EXPECT_EQ(options.fromMs, 1500);
  EXPECT_EQ(options.untilMs, 90000);
  EXPECT_EQ(options.fps, 30);
  EXPECT_EQ(options.dataDir, "some dir");

  options = Parse({"--mode=640x480x16", "--fullscreen"});
  EXPECT_EQ(options.colourBits, 16);
  EXPECT_TRUE(options.fullScreen);
}

TEST(Options, ScreenshotsAreRepeatableAndOffline) {
  ProgramOptions options = Parse({"--screenshot", "5000:b.png", "--screenshot=0:dir/a.PNG"});
  ASSERT_EQ(options.screenshots.size(), 2u);
  EXPECT_EQ(options.screenshots[0].timelineMs, 5000);
  EXPECT_EQ(options.screenshots[0].file, "b.png");
  EXPECT_EQ(options.screenshots[1].timelineMs, 0);
  EXPECT_EQ(options.screenshots[1].file, "dir/a.PNG");
  EXPECT_TRUE(IsOfflineRun(options));
  EXPECT_TRUE(IsOfflineRun(Parse({"--capture", "out.mp4"})));
  EXPECT_TRUE(IsOfflineRun(Parse({"--benchmark-json", "b.json"})));
}

TEST(Options, HelpAndVersionWin) {
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h", "--windowed"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"--version", "--windowed"}).version);
}

TEST(Options, BadOptionsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* named;  // the option the message must name
  } cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"stray"}, "stray"},
      {{"--mode"}, "--mode"},
      {{"--mode", "640"}, "--mode"},
      {{"--mode", "0x480"}, "--mode"},
      {{"--mode", "640x480x24"}, "--mode"},
      {{"--mode", "640x480x"}, "--mode"},
      {{"--mode", "640x-480"}, "--mode"},
      {{"--mode", "99999999999x1"}, "--mode"},
      {{"--mode", " 640x480"}, "--mode"},
      {{"--from", "-1"}, "--from"},
      {{"--from", "12ms"}, "--from"},
      {{"--until", "200701"}, "--until"},
      {{"--from", "5000", "--until", "5000"}, "--from"},
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "1001"}, "--fps"},
      {{"--screenshot", "1000"}, "--screenshot"},
      {{"--screenshot", "1000:shot.jpg"}, "--screenshot"},
      {{"--screenshot", "x:shot.png"}, "--screenshot"},
      {{"--screenshot", "1000:.png"}, "--screenshot"},
      {{"--until", "1000", "--screenshot", "1000:a.png"}, "--screenshot"},
      {{"--data", ""}, "--data"},
      {{"--windowed"}, "--windowed"},
      {{"--no-vsync=1"}, "--no-vsync"},
      {{"--benchmark", "--screenshot", "1:a.png"}, "--screenshot"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    std::string error;
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    EXPECT_FALSE(ParseOptions(c.args, options, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

}  // namespace
