// The output reverb: off means untouched, the tail follows the decay time, loud input clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/desktop/audio_reverb.h"

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;

// The reverb's answer to one stereo click, `seconds` long.
std::vector<int16_t> ImpulseResponse(const ReverbSettings& settings, double seconds) {
  AudioReverb reverb;
  reverb.Configure(settings, Rate);
  const size_t frames = static_cast<size_t>(seconds * Rate);
  std::vector<int16_t> samples(frames * Channels, 0);
  samples[0] = samples[1] = 16000;
  reverb.Process(samples.data(), frames, Channels);
  return samples;
}

// Root mean square of the left channel from `from` to `to` seconds.
double Rms(const std::vector<int16_t>& samples, double from, double to) {
  double sum = 0.0;
  const size_t first = static_cast<size_t>(from * Rate), last = static_cast<size_t>(to * Rate);
  for (size_t frame = first; frame < last; ++frame) sum += double(samples[frame * Channels]) * samples[frame * Channels];
  return std::sqrt(sum / double(last - first));
}

TEST(AudioReverbTest, OffSettingsLeaveTheOutputAlone) {
  for (const ReverbSettings& off : {ReverbSettings{}, ReverbSettings{3, 0.0f, 1.5f, 0.2f},
                                    ReverbSettings{3, 0.6f, -1.0f, 0.2f}}) {
    const std::vector<int16_t> response = ImpulseResponse(off, 0.2);
    EXPECT_EQ(Rms(response, 0.001, 0.2), 0.0);
  }
}

TEST(AudioReverbTest, TheTailFallsByItsDecayTime) {
  const std::vector<int16_t> oneSecond = ImpulseResponse({7, 1.0f, 1.0f, 1.0f}, 1.2);
  const double early = Rms(oneSecond, 0.05, 0.15);
  const double late = Rms(oneSecond, 1.05, 1.15);
  EXPECT_GT(early, 50.0);
  // One second later the tail is about 60 dB down; allow generous slack.
  EXPECT_LT(late, early / 100.0);

  const std::vector<int16_t> fourSeconds = ImpulseResponse({7, 1.0f, 4.0f, 1.0f}, 1.2);
  EXPECT_GT(Rms(fourSeconds, 1.05, 1.15), early / 10.0);
}

TEST(AudioReverbTest, LoudInputClipsInsteadOfWrapping) {
  AudioReverb reverb;
  reverb.Configure({18, 1.0f, 1.499f, 0.5f}, Rate);
  const size_t frames = Rate / 2;
  std::vector<int16_t> samples(frames * Channels, INT16_MAX);
  reverb.Process(samples.data(), frames, Channels);
  // Once the tail has built up, steady full-scale input stays at the top.
  for (size_t i = samples.size() * 9 / 10; i < samples.size(); ++i) ASSERT_EQ(samples[i], INT16_MAX) << i;
}

}  // namespace
