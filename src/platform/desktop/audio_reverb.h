// A small reverb for the mixer's output: four damped comb filters in parallel, then two
// all-pass filters (the classic Schroeder layout), fed with the mono sum of the output and
// added back to every channel.
//
// Units: decay in seconds (RT60, the time the tail takes to fall by 60 dB); volume is the
// wet level 0..1; delays are in frames at the configured sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio_backend.h"

class AudioReverb {
 public:
  // Takes new settings and empties the tail; off when the environment is negative or the
  // volume or decay is not positive.
  void Configure(const ReverbSettings& settings, int sampleRate);
  bool Enabled() const { return enabled_; }
  // Adds the reverb to interleaved 16-bit frames in place (nothing when off).
  void Process(int16_t* samples, size_t frameCount, int channels);

 private:
  struct Comb {
    std::vector<float> line;
    size_t position = 0;
    float feedback = 0.0f;
    float lowpass = 0.0f;  // state of the one-pole filter in the feedback path
  };
  struct Allpass {
    std::vector<float> line;
    size_t position = 0;
  };

  float ProcessFrame(float input);

  bool enabled_ = false;
  float wet_ = 0.0f;
  float damp_ = 0.0f;  // 0: no high-frequency loss in the tail
  std::vector<Comb> combs_;
  std::vector<Allpass> allpasses_;
};
