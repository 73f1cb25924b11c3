/*
 * Checks the offline tools through plain values: the capture kind chosen from a path, the
 * encoder's argument list, and the summary and reports made from frame times. No encoder is
 * started and nothing is rendered or timed, so the expected numbers and texts are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "offline/benchmark.h"
#include "offline/video_capture.h"

namespace {

// The run must appear in one piece and in order, so a flag counts only when its own value follows
// it directly.
bool Contains(const std::vector<std::string>& args, const std::vector<std::string>& run) {
  return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
}

// Letter case does not matter, and a path without a known video extension means a PNG folder. A
// bare "mp4" has no dot, so it is a folder name.
TEST(VideoCapture, KindFollowsTheExtension) {
  struct Case {
    const char* path;
    CaptureKind kind;
  } cases[] = {{"demo.mp4", CaptureKind::Mp4},     {"DEMO.MKV", CaptureKind::Matroska},
               {"a/b.webm", CaptureKind::WebM},    {"frames", CaptureKind::PngFolder},
               {"shot.png", CaptureKind::PngFolder}, {"mp4", CaptureKind::PngFolder}};
  for (const Case& c : cases) EXPECT_EQ(CaptureKindForPath(c.path), c.kind) << c.path;
}

TEST(VideoCapture, EncoderArgumentsCutTheMusicToTheSpanAndKeepThePathOneArgument) {
  CaptureRequest request;
  request.width = 641;
  request.height = 480;
  request.fps = 30;
  request.fromMs = 25000;
  request.untilMs = 30500;
  request.musicFile = "music.mp3";
  // Spaces and shell characters must arrive unaltered in a single last argument.
  const std::string hostile = "out; rm -rf $HOME `x`.mp4";
  auto args = BuildEncoderArguments(request, CaptureKind::Mp4, hostile, true);
  EXPECT_EQ(args.front(), "ffmpeg");
  EXPECT_EQ(args.back(), hostile);
  EXPECT_TRUE(Contains(args, {"-video_size", "641x480"}));
  EXPECT_TRUE(Contains(args, {"-framerate", "30"}));
  // 25000 ms becomes 25.000, and the length is 30500 - 25000 = 5500 ms, written 5.500. Both
  // options stand before -i, so ffmpeg applies them to the music input.
  EXPECT_TRUE(Contains(args, {"-ss", "25.000", "-t", "5.500", "-i", "music.mp3"}));
  EXPECT_TRUE(Contains(args, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  EXPECT_TRUE(Contains(args, {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"}));  // 641 wide: padded to 642
  // yuv420p needs even sides; 640x480 already has them, so no filter is added.
  request.width = 640;
  EXPECT_FALSE(Contains(BuildEncoderArguments(request, CaptureKind::Mp4, hostile, true), {"-vf"}));

  auto webm = BuildEncoderArguments(request, CaptureKind::WebM, "x.webm", false);
  EXPECT_TRUE(Contains(webm, {"-c:v", "libvpx-vp9"}));
  EXPECT_FALSE(Contains(webm, {"-map", "1:a:0"}));
}

TEST(Benchmark, SummaryOfFrameTimes) {
  SegmentTiming timing{"LabSmoke", {}, 149800, 150750, {3.0, 1.0, 2.0}};
  for (int i = 1; i <= 20; ++i) timing.frameMs.push_back(i);
  BenchmarkSummary s = SummariseTimings(timing);
  EXPECT_EQ(s.frames, 20);
  // For the values 1 to 20 the median is the mean of 10 and 11, and the 95th percentile is the
  // 19th value.
  EXPECT_DOUBLE_EQ(s.medianMs, 10.5);
  EXPECT_DOUBLE_EQ(s.p95Ms, 19.0);
  EXPECT_DOUBLE_EQ(s.worstMs, 20.0);
  EXPECT_DOUBLE_EQ(s.cpuMedianMs, 2.0);

  const BenchmarkRun run{{s}, 93.25, 120.5, 1.5, 100.0};
  std::string table = FormatBenchmarkTable(run);
  EXPECT_NE(table.find("LabSmoke"), std::string::npos);
  // 93.25 is an exact binary tie, which rounds to the even digit: 93.2, not 93.3.
  EXPECT_NE(table.find("loading 93.2 ms to the first frame (processor 120.5 ms)"), std::string::npos);
  EXPECT_NE(table.find("peak memory 100.0 MiB"), std::string::npos);
  std::string json = FormatBenchmarkJson(run);
  EXPECT_NE(json.find("\"loading_ms\": 93.250,\n  \"loading_cpu_ms\": 120.500,"), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"LabSmoke\", \"frames\": 20"), std::string::npos);
  EXPECT_NE(json.find("\"first_ms\": 149800, \"last_ms\": 150750, \"cpu_median_ms\": 2.000}"), std::string::npos);
}

}  // namespace
