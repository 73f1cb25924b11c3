// Renders the soundtrack (score -> synthesiser -> mix -> master) and encodes it to MP3.
//
// Units: PCM is 16-bit signed, stereo interleaved (left, right), at SampleRate; times in ms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/score.h"

inline constexpr double PeakCeilingDb = -2.8;  // sample peaks stay below this; the encoder's overshoot fits under -1 dBFS

struct PcmAudio {
  std::vector<int16_t> samples;  // interleaved left, right
  int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// Told the percentage of a step done so far, at every tenth.
using StepProgress = void (*)(int percent);

// The first `lengthMs` milliseconds of the piece, mixed and mastered (the whole file by default).
// `progress` counts the score's notes synthesised.
PcmAudio RenderSoundtrack(double lengthMs = PieceMs, StepProgress progress = nullptr);

// MP3 at 44100 Hz stereo, 192 kbit/s constant bit rate, with an info frame that records the
// encoder delay and padding so decoders return exactly the input samples. `progress` counts
// the samples encoded.
bool EncodeMp3(const PcmAudio& pcm, std::vector<unsigned char>& mp3, std::string& error,
               StepProgress progress = nullptr);
