// Measurements of a decoded soundtrack: loudness, true peak and onset strength, written for the
// music tests (no audio library of the machine is trusted to measure what the generator made).
//
// Units: samples at SampleRate, float full scale 1.0; loudness in LUFS (ITU-R BS.1770: K-weighted,
// 400 ms blocks every 100 ms, absolute gate -70 LUFS, relative gate -10 LU); peaks in dBFS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct StereoAudio {
  int sampleRate = 0;
  int channels = 0;  // as the file holds them; a mono file is decoded to two equal channels
  std::vector<float> left, right;
  int64_t Frames() const { return static_cast<int64_t>(left.size()); }
};

// Decodes an MP3 file with LAME's decoder and removes the encoder delay and padding its info
// frame records, so sample n is sample n of the encoder's input. False with a reason on failure.
bool DecodeMp3File(const std::filesystem::path& file, StereoAudio& audio, std::string& error);

// Gated loudness of the frames [from, to) (the whole programme by default).
double IntegratedLoudness(const StereoAudio& audio, int64_t from = 0, int64_t to = -1);

// Highest level between the samples too, found on a four-times oversampled signal.
double TruePeakDb(const StereoAudio& audio);

// Positive spectral flux of the mono mix: Hann window of 2048 samples centred on every hop,
// summed rise of the bins' magnitudes from the previous hop. Element k belongs to sample k * hop.
std::vector<double> SpectralFlux(const StereoAudio& audio, int hopSamples);
