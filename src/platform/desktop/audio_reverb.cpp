#include "platform/desktop/audio_reverb.h"

#include <algorithm>
#include <cmath>

namespace {

// Delay lengths at 44100 Hz, mutually prime so the echoes do not pile up.
constexpr int CombDelays[] = {1116, 1188, 1277, 1356};
constexpr int AllpassDelays[] = {556, 441};
constexpr int ReferenceRate = 44100;
constexpr float AllpassGain = 0.5f;
// The comb outputs add up; this keeps the tail at about the level of the dry signal.
constexpr float WetScale = 0.25f;
// Strongest one-pole damping of the feedback path (damping 0).
constexpr float MaxDamp = 0.7f;
constexpr float SixtyDecibelsExponent = -3.0f;  // 10^-3 = -60 dB

size_t ScaledDelay(int delay, int sampleRate) {
  return std::max<size_t>(1, static_cast<size_t>(static_cast<int64_t>(delay) * sampleRate / ReferenceRate));
}

}  // namespace

void AudioReverb::Configure(const ReverbSettings& settings, int sampleRate) {
  enabled_ = settings.environment >= 0 && settings.volume > 0.0f && settings.decay > 0.0f && sampleRate > 0;
  combs_.clear();
  allpasses_.clear();
  if (!enabled_) return;

  wet_ = settings.volume * WetScale;
  damp_ = MaxDamp * std::clamp(1.0f - settings.damping, 0.0f, 1.0f);
  for (int delay : CombDelays) {
    Comb comb;
    comb.line.assign(ScaledDelay(delay, sampleRate), 0.0f);
    // Each pass round the loop loses its share of 60 dB per decay time.
    const float seconds = static_cast<float>(comb.line.size()) / static_cast<float>(sampleRate);
    comb.feedback = std::pow(10.0f, SixtyDecibelsExponent * seconds / settings.decay);
    combs_.push_back(std::move(comb));
  }
  for (int delay : AllpassDelays) {
    Allpass allpass;
    allpass.line.assign(ScaledDelay(delay, sampleRate), 0.0f);
    allpasses_.push_back(std::move(allpass));
  }
}

float AudioReverb::ProcessFrame(float input) {
  float sum = 0.0f;
  for (Comb& comb : combs_) {
    const float delayed = comb.line[comb.position];
    comb.lowpass = delayed * (1.0f - damp_) + comb.lowpass * damp_;
    comb.line[comb.position] = input + comb.lowpass * comb.feedback;
    comb.position = (comb.position + 1) % comb.line.size();
    sum += delayed;
  }
  for (Allpass& allpass : allpasses_) {
    const float delayed = allpass.line[allpass.position];
    allpass.line[allpass.position] = sum + delayed * AllpassGain;
    allpass.position = (allpass.position + 1) % allpass.line.size();
    sum = delayed - sum;
  }
  return sum * wet_;
}

void AudioReverb::Process(int16_t* samples, size_t frameCount, int channels) {
  if (!enabled_ || channels <= 0) return;
  constexpr float SampleMin = -32768.0f;
  constexpr float SampleMax = 32767.0f;
  for (size_t frame = 0; frame < frameCount; ++frame) {
    int16_t* out = samples + frame * static_cast<size_t>(channels);
    float mono = 0.0f;
    for (int c = 0; c < channels; ++c) mono += out[c];
    const float wet = ProcessFrame(mono / static_cast<float>(channels));
    for (int c = 0; c < channels; ++c)
      out[c] = static_cast<int16_t>(std::clamp(out[c] + wet, SampleMin, SampleMax));
  }
}
