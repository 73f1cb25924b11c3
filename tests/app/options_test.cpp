/*
 * Checks how a command line becomes ProgramOptions: the defaults, the accepted values, the limits
 * and the refusals. Tests of accepted command lines go through Parse, while the two table tests
 * call ParseOptions themselves because they need to see it fail. Each parse starts from fresh
 * ProgramOptions, so nothing carries over from one command line to the next. A refusal is checked
 * by the option its message names, not by its full wording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

// For command lines that must be accepted. gtest's ASSERT macros need a function returning void,
// so this uses EXPECT: after a refusal the test is marked failed but carries on with whatever
// options were filled in.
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
  EXPECT_TRUE(options.sound);
  EXPECT_EQ(options.fromMs, 0);
  EXPECT_EQ(options.untilMs, TimelineEndMs);
  // 0 means that no rate was given. It cannot be asked for on the command line, where --fps takes
  // 1 to 1000.
  EXPECT_EQ(options.fps, 0);
  EXPECT_FALSE(IsOfflineRun(options));
}

TEST(Options, GoodValues) {
  // Values come in both spellings, as the next argument and after "=", and one value holds a space
  // to show that arguments are not split again.
  ProgramOptions options = Parse({"--mode", "1x2", "--windowed", "--no-vsync", "--no-sound", "--from=1500", "--until",
                                  "90000", "--fps", "30", "--data", "some dir"});
  EXPECT_TRUE(options.modeGiven);
  EXPECT_EQ(options.width, 1);
  EXPECT_EQ(options.height, 2);
  // "1x2" leaves out the third number, and the colour depth is then 32.
  EXPECT_EQ(options.colourBits, 32);
  EXPECT_FALSE(options.fullScreen);
  EXPECT_FALSE(options.vsync);
  EXPECT_FALSE(options.sound);
  EXPECT_FALSE(IsOfflineRun(options));
  EXPECT_EQ(options.fromMs, 1500);
  EXPECT_EQ(options.untilMs, 90000);
  EXPECT_EQ(options.fps, 30);
  EXPECT_EQ(options.dataDir, "some dir");

  options = Parse({"--mode=640x480x16", "--fullscreen"});
  EXPECT_EQ(options.colourBits, 16);
  EXPECT_TRUE(options.fullScreen);
}

TEST(Options, ScreenshotsAreRepeatableAndOffline) {
  // The later time is given first on purpose: the list keeps the order of the command line and is
  // not sorted by time. The ending ".PNG" counts as well as ".png".
  ProgramOptions options = Parse({"--screenshot", "5000:b.png", "--screenshot=0:dir/a.PNG"});
  ASSERT_EQ(options.screenshots.size(), 2u);
  EXPECT_EQ(options.screenshots[0].timelineMs, 5000);
  EXPECT_EQ(options.screenshots[0].file, "b.png");
  EXPECT_EQ(options.screenshots[1].timelineMs, 0);
  EXPECT_EQ(options.screenshots[1].file, "dir/a.PNG");
  EXPECT_TRUE(IsOfflineRun(options));
  // Capture and the JSON benchmark each make a run offline on their own, without a screenshot.
  EXPECT_TRUE(IsOfflineRun(Parse({"--capture", "out.mp4"})));
  EXPECT_TRUE(IsOfflineRun(Parse({"--benchmark-json", "b.json"})));
}

TEST(Options, HelpVersionAndTimelineWin) {
  EXPECT_TRUE(Parse({"--help"}).help);
  // --windowed without --mode is refused on its own (see BadOptionsNameTheOption), so passing here
  // shows that the help request overrides that check. The version and timeline lines below do the
  // same.
  EXPECT_TRUE(Parse({"-h", "--windowed"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"--version", "--windowed"}).version);
  EXPECT_TRUE(Parse({"--timeline"}).timeline);
  EXPECT_TRUE(Parse({"--timeline", "--windowed"}).timeline);
}

// Each bounded option at its extreme accepted value and at the first value past it.
TEST(Options, EachBoundAcceptsItsExtremeAndRefusesOnePast) {
  using Read = int32_t (*)(const ProgramOptions&);
  // These lambdas capture nothing, so they convert to plain function pointers and a table row can
  // hold one.
  const Read width = [](const ProgramOptions& o) { return o.width; };
  const Read height = [](const ProgramOptions& o) { return o.height; };
  const Read bits = [](const ProgramOptions& o) { return o.colourBits; };
  const Read fps = [](const ProgramOptions& o) { return o.fps; };
  const Read from = [](const ProgramOptions& o) { return o.fromMs; };
  const Read until = [](const ProgramOptions& o) { return o.untilMs; };
  // -1 is a time no row expects, so a screenshot that was not stored fails the comparison instead
  // of indexing an empty vector.
  const Read shot = [](const ProgramOptions& o) { return o.screenshots.empty() ? -1 : o.screenshots[0].timelineMs; };
  const Read renderer = [](const ProgramOptions& o) { return static_cast<int32_t>(o.renderer); };
  const std::string end = std::to_string(TimelineEndMs);
  // A start or a screenshot must lie before the end of the timeline, so their last good value is
  // one less than the end, while --until may equal the end.
  const std::string lastMs = std::to_string(TimelineEndMs - 1);
  const std::string pastEnd = std::to_string(TimelineEndMs + 1);
  struct Case {
    std::vector<std::string> args;
    // Usually the option in args, but "--until 0" is blamed on --from, whose default of 0 is then
    // not before the end.
    const char* option;  // the option a refusal must name
    Read read;           // nullptr: refused
    int32_t value;
  } cases[] = {
      {{"--mode", "16384x1"}, "--mode", width, 16384},
      {{"--mode", "16385x1"}, "--mode", nullptr, 0},
      {{"--mode", "1x16384"}, "--mode", height, 16384},
      {{"--mode", "1x16385"}, "--mode", nullptr, 0},
      {{"--mode", "1x1"}, "--mode", width, 1},
      {{"--mode", "1x0"}, "--mode", nullptr, 0},
      {{"--mode", "640x480x32"}, "--mode", bits, 32},
      {{"--mode", "640x480x33"}, "--mode", nullptr, 0},
      {{"--mode", "640x480x16"}, "--mode", bits, 16},
      {{"--mode", "640x480x15"}, "--mode", nullptr, 0},
      {{"--mode", "640x480x17"}, "--mode", nullptr, 0},
      {{"--fps", "1000"}, "--fps", fps, 1000},
      {{"--fps", "1001"}, "--fps", nullptr, 0},
      {{"--fps", "1"}, "--fps", fps, 1},
      {{"--fps", "0"}, "--fps", nullptr, 0},
      {{"--from", "0"}, "--from", from, 0},
      {{"--from", "-1"}, "--from", nullptr, 0},
      {{"--from", lastMs}, "--from", from, TimelineEndMs - 1},
      {{"--from", end}, "--from", nullptr, 0},
      {{"--until", end}, "--until", until, TimelineEndMs},
      {{"--until", pastEnd}, "--until", nullptr, 0},
      {{"--until", "1"}, "--until", until, 1},
      {{"--until", "0"}, "--from", nullptr, 0},  // the run would end before it starts
      {{"--screenshot", "0:a.png"}, "--screenshot", shot, 0},
      {{"--screenshot", "-1:a.png"}, "--screenshot", nullptr, 0},
      {{"--screenshot", lastMs + ":a.png"}, "--screenshot", shot, TimelineEndMs - 1},
      {{"--screenshot", end + ":a.png"}, "--screenshot", nullptr, 0},
      {{"--renderer", "shader"}, "--renderer", renderer, static_cast<int32_t>(RenderPath::Shader)},
      {{"--renderer", "fixed"}, "--renderer", renderer, static_cast<int32_t>(RenderPath::Fixed)},
      {{"--renderer", "gles"}, "--renderer", nullptr, 0},
  };
  for (const Case& c : cases) {
    // Relies on each row having exactly two arguments, the option and its value.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ProgramOptions options;
    std::string error;
    const bool accepted = ParseOptions(c.args, options, error);
    // The row's reader doubles as the expected outcome: a row with one must be accepted, a row
    // without one refused. A row accepted by mistake has no reader to call, hence the second test
    // below.
    EXPECT_EQ(accepted, c.read != nullptr) << error;
    if (accepted && c.read) {
      EXPECT_EQ(c.read(options), c.value);
    } else if (!accepted) {
      EXPECT_NE(error.find(c.option), std::string::npos) << error;
    }
  }
}

// Where two options clash, the message has to name a particular one. Equal --from and --until
// values are blamed on --from. A screenshot at 1000 with --until 1000 is blamed on --screenshot,
// because the run covers times up to 999. Switches such as --no-vsync take no value, so "=1" is
// refused.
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
      {{"--from", "12ms"}, "--from"},
      {{"--from", "5000", "--until", "5000"}, "--from"},
      {{"--screenshot", "1000"}, "--screenshot"},
      {{"--screenshot", "1000:shot.jpg"}, "--screenshot"},
      {{"--screenshot", "x:shot.png"}, "--screenshot"},
      {{"--screenshot", "1000:.png"}, "--screenshot"},
      {{"--until", "1000", "--screenshot", "1000:a.png"}, "--screenshot"},
      {{"--data", ""}, "--data"},
      {{"--windowed"}, "--windowed"},
      {{"--no-vsync=1"}, "--no-vsync"},
      {{"--no-sound=0"}, "--no-sound"},
      {{"--benchmark", "--screenshot", "1:a.png"}, "--screenshot"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    std::string error;
    std::string joined;
    // Rows hold one to four arguments, so the trace shows the whole command line.
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    EXPECT_FALSE(ParseOptions(c.args, options, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

}  // namespace
