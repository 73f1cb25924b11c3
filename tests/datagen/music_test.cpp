#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "music/soundtrack.h"

namespace {

constexpr double SamplesPerMs = SampleRate / 1000.0;
constexpr double CutToleranceMs = 50;  // the cut list itself wobbles up to 49 ms around a steady beat

int64_t MsToSample(double ms) { return std::llround(ms * SamplesPerMs); }

TEST(SoundtrackGrid, EveryCutPairFallsOnADownbeatThatCarriesACymbal) {
  const std::vector<Bar> bars = BuildBars();
  const std::vector<NoteEvent> score = ComposeScore(bars);
  for (double base : {TerrainStartMs, LabCutBaseMs}) {
    for (double offset : CutPairOffsetsMs) {
      const int64_t cut = MsToSample(base + offset);
      const auto nearest = std::min_element(bars.begin(), bars.end(), [&](const Bar& a, const Bar& b) {
        return std::abs(a.start - cut) < std::abs(b.start - cut);
      });
      EXPECT_LE(std::abs(nearest->start - cut), MsToSample(CutToleranceMs)) << "cut at " << base + offset << " ms";
      const bool crashOnDownbeat = std::any_of(score.begin(), score.end(), [&](const NoteEvent& e) {
        return e.instrument == Instrument::Crash && e.start == nearest->start;
      });
      EXPECT_TRUE(crashOnDownbeat) << "cut at " << base + offset << " ms";
    }
  }
}

TEST(SoundtrackGrid, SectionsStartOnTheScheduleAndBarsLeaveNoGaps) {
  const std::vector<Bar> bars = BuildBars();
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front().start, 0);
  for (double ms : {7500.0, 9600.0, 62500.0, 65650.0, 68800.0, 71950.0, 75100.0, 124800.0, 149800.0, 175400.0}) {
    const bool barStartsThere =
        std::any_of(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.start == MsToSample(ms); });
    EXPECT_TRUE(barStartsThere) << ms << " ms";
  }
  for (size_t b = 0; b + 1 < bars.size(); ++b) {
    const double end = static_cast<double>(bars[b].start) + bars[b].beats * bars[b].beatSamples;
    EXPECT_NEAR(end, static_cast<double>(bars[b + 1].start), 1.0) << "bar " << b;
  }
  const Bar& last = bars.back();
  EXPECT_NEAR(static_cast<double>(last.start) + last.beats * last.beatSamples, MsToSample(FadeEndMs), 1.0);
}

TEST(SoundtrackGrid, PositionsPastABarContinueAtTheNextBarsTempo) {
  const std::vector<Bar> bars = BuildBars();
  // Find a tempo change: two neighbouring bars with different beat lengths.
  size_t b = 0;
  while (b + 1 < bars.size() && std::abs(bars[b].beatSamples - bars[b + 1].beatSamples) < 1.0) ++b;
  ASSERT_LT(b + 1, bars.size());
  const double half = 0.5;
  EXPECT_EQ(BeatSample(bars, b, bars[b].beats + half),
            bars[b + 1].start + std::llround(half * bars[b + 1].beatSamples));
}

TEST(SoundtrackRender, SameSamplesAndSameMp3BytesOnEveryRun) {
  constexpr double ExcerptMs = 2000;
  const PcmAudio first = RenderSoundtrack(ExcerptMs);
  const PcmAudio second = RenderSoundtrack(ExcerptMs);
  EXPECT_EQ(first.Frames(), MsToSample(ExcerptMs));
  EXPECT_EQ(first.samples, second.samples);
  std::vector<unsigned char> mp3First, mp3Second;
  std::string error;
  ASSERT_TRUE(EncodeMp3(first, mp3First, error)) << error;
  ASSERT_TRUE(EncodeMp3(second, mp3Second, error)) << error;
  EXPECT_EQ(mp3First, mp3Second);
}

// Through the hit at 7.5 s, the build-up and the drop: the loudest moments of the opening.
TEST(SoundtrackRender, PeaksStayUnderTheCeilingAndThereIsNoDcOffset) {
  const PcmAudio pcm = RenderSoundtrack(27000);
  const double ceiling = 32767.0 * std::pow(10.0, PeakCeilingDb / 20.0);
  int peak = 0;
  double sum = 0, energy = 0;
  for (int16_t s : pcm.samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    sum += s;
    energy += static_cast<double>(s) * s;
  }
  const double count = static_cast<double>(pcm.samples.size());
  EXPECT_LE(peak, ceiling + 1.0);
  EXPECT_GT(std::sqrt(energy / count), 0.05 * 32767.0) << "the excerpt should not be near silence";
  EXPECT_LT(std::abs(sum / count), 0.001 * 32767.0);
}

// Walks the MP3 frames: every frame is MPEG-1 Layer III, 44100 Hz stereo, 192 kbit/s, and the
// info frame's delay and padding leave exactly the input's samples.
TEST(SoundtrackEncode, FramesHoldExactlyTheInputSamples) {
  PcmAudio pcm;
  const int64_t frames = SampleRate + 123;  // not a whole number of MP3 frames
  for (int64_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
    pcm.samples.push_back(s);
    pcm.samples.push_back(static_cast<int16_t>(-s));
  }
  std::vector<unsigned char> mp3;
  std::string error;
  ASSERT_TRUE(EncodeMp3(pcm, mp3, error)) << error;

  constexpr int SamplesPerFrame = 1152, Bitrate = 192000, SideInfoBytes = 32;
  size_t at = 0;
  int audioFrames = -1;  // the first frame is the info frame
  int delay = -1, padding = -1;
  while (at + 4 <= mp3.size()) {
    const uint32_t h = (uint32_t{mp3[at]} << 24) | (uint32_t{mp3[at + 1]} << 16) | (uint32_t{mp3[at + 2]} << 8) |
                       mp3[at + 3];
    ASSERT_EQ(h >> 21, 0x7FFu) << "frame sync at byte " << at;
    EXPECT_EQ((h >> 19) & 3, 3u) << "MPEG-1";
    EXPECT_EQ((h >> 17) & 3, 1u) << "Layer III";
    EXPECT_EQ((h >> 12) & 15, 11u) << "192 kbit/s";
    EXPECT_EQ((h >> 10) & 3, 0u) << "44100 Hz";
    EXPECT_NE((h >> 6) & 3, 3u) << "not mono";
    const size_t size = 144 * Bitrate / SampleRate + ((h >> 9) & 1);
    if (audioFrames < 0) {
      const size_t tag = at + 4 + SideInfoBytes;
      ASSERT_LT(tag + 160, mp3.size());
      ASSERT_EQ(std::string(mp3.begin() + tag, mp3.begin() + tag + 4), "Info");
      const uint32_t flags = mp3[tag + 7];
      size_t lame = tag + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                    ((flags & 8) ? 4 : 0);
      const size_t gapless = lame + 21;  // after the encoder name, flags, peak and gains
      delay = (mp3[gapless] << 4) | (mp3[gapless + 1] >> 4);
      padding = ((mp3[gapless + 1] & 15) << 8) | mp3[gapless + 2];
    }
    ++audioFrames;
    at += size;
  }
  EXPECT_EQ(at, mp3.size()) << "the file ends with a whole frame";
  EXPECT_EQ(static_cast<int64_t>(audioFrames) * SamplesPerFrame - delay - padding, frames);
}

}  // namespace
