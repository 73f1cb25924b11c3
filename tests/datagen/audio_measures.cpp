/*
 * Decodes an MP3 into float samples and measures its loudness, true peak and onset strength.
 * DecodeMp3File fills a StereoAudio, and the three measuring functions read it without changing it
 * or keeping state between calls. Loudness runs each channel through two filters, then averages
 * the energy of overlapping blocks that pass a gate. Onset strength compares the spectra of
 * successive windows, for which the file has its own FFT.
 */
#include "audio_measures.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

constexpr int DecoderDelay = 529;         // samples LAME's decoder adds ahead of the encoder delay
constexpr size_t FeedBytes = 4096;        // MP3 bytes handed to the decoder at a time
constexpr int MaxFrameSamples = 1152;     // samples per channel of one MP3 frame
constexpr int FluxWindow = 2048;
constexpr double BlockSeconds = 0.4, BlockStepSeconds = 0.1;
constexpr double AbsoluteGateLufs = -70, RelativeGateLu = -10;
constexpr int Oversampling = 4, InterpolationTaps = 16;  // taps on each side of a sample

// A second-order filter whose coefficients are already divided by a0. z1 and z2 carry the past of
// the signal, so each channel needs its own instance and its samples in order.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double Run(double x) {
    const double y = b0 * x + z1;
    // Needs the old z2, so it has to run before the line that replaces z2.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The K-weighting of BS.1770 (a high shelf, then a high-pass) designed for any sample rate.
std::vector<double> KWeightedSquares(const std::vector<float>& x, int rate) {
  double k = std::tan(std::numbers::pi * 1681.974450955533 / rate);
  // vh is about 1.585, or +4 dB: the shelf's gain at the top of the spectrum, while its gain at 0
  // Hz is 1.
  const double q = 0.7071752369554196, vh = std::pow(10.0, 3.999843853973347 / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1 + k / q + k * k;
  Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
  const double hq = 0.5003270373238773;
  a0 = 1 + k / hq + k * k;
  // The numerator 1, -2, 1 sums to 0, so a constant offset adds nothing once the filter has
  // settled.
  Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / hq + k * k) / a0};
  std::vector<double> squares(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double y = highPass.Run(shelf.Run(x[i]));
    squares[i] = y * y;
  }
  return squares;
}

// Silence gives minus infinity, which lies below every gate, so silent blocks drop out without a
// special case.
double Lufs(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

// In-place radix-2 transform; the length must be a power of two, as FluxWindow is.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    // Counts j upwards with its bits reversed, carrying from the top bit down: for n = 8 it runs
    // 0, 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j exchanges each pair once; without that test
    // the second visit would undo the first.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

}  // namespace

bool DecodeMp3File(const std::filesystem::path& file, StereoAudio& audio, std::string& error) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    error = file.string() + ": cannot open";
    return false;
  }
  std::vector<unsigned char> mp3((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  hip_t hip = hip_decode_init();
  if (!hip) {
    error = "cannot start the MP3 decoder";
    return false;
  }
  mp3data_struct header{};
  int delay = -1, padding = -1;
  std::vector<short> left(MaxFrameSamples * 2), right(MaxFrameSamples * 2);
  audio = {};
  // A call returns at most one frame; 0 asks for more bytes (or reports the info frame).
  for (size_t at = 0; at < mp3.size(); at += FeedBytes) {
    size_t length = std::min(FeedBytes, mp3.size() - at);
    for (;;) {
      const int got =
          hip_decode1_headersB(hip, mp3.data() + at, length, left.data(), right.data(), &header, &delay, &padding);
      // The bytes are now inside the decoder. Further calls with length 0 draw out the frames it
      // still holds; passing the bytes again would decode them twice.
      length = 0;
      if (got < 0) {
        hip_decode_exit(hip);
        error = file.string() + ": undecodable MP3 data near byte " + std::to_string(at);
        return false;
      }
      if (got == 0) break;
      for (int i = 0; i < got; ++i) {
        audio.left.push_back(left[i] / 32768.0f);
        audio.right.push_back((header.stereo == 2 ? right[i] : left[i]) / 32768.0f);
      }
    }
  }
  hip_decode_exit(hip);
  // The decoder shifts everything 529 samples later, so that many more go from the front and that
  // many fewer from the end. A delay of 576 and a padding of 1000 give skip 1105 and drop 471,
  // still 1576 in total.
  const int64_t skip = delay + DecoderDelay, drop = padding - DecoderDelay;
  // delay and padding stay -1 when no info frame was seen. The last condition keeps the erase and
  // resize below within the samples.
  if (delay < 0 || padding < DecoderDelay || skip + drop > audio.Frames()) {
    error = file.string() + ": no info frame with the encoder delay and padding";
    return false;
  }
  for (std::vector<float>* channel : {&audio.left, &audio.right}) {
    channel->erase(channel->begin(), channel->begin() + skip);
    channel->resize(channel->size() - static_cast<size_t>(drop));
  }
  audio.sampleRate = header.samplerate;
  audio.channels = header.stereo;
  return true;
}

double IntegratedLoudness(const StereoAudio& audio, int64_t from, int64_t to) {
  if (to < 0) to = audio.Frames();
  const std::vector<float> left(audio.left.begin() + from, audio.left.begin() + to);
  const std::vector<float> right(audio.right.begin() + from, audio.right.begin() + to);
  // Filtering copies of the excerpt starts the filters from rest at from, so earlier music does
  // not leak into the result.
  const std::vector<double> l = KWeightedSquares(left, audio.sampleRate), r = KWeightedSquares(right, audio.sampleRate);
  std::vector<double> prefix(l.size() + 1, 0.0);
  // Running sums over both channels, added rather than averaged; any block's energy is then one
  // subtraction.
  for (size_t i = 0; i < l.size(); ++i) prefix[i + 1] = prefix[i] + l[i] + r[i];
  const auto block = static_cast<size_t>(BlockSeconds * audio.sampleRate);
  const auto step = static_cast<size_t>(BlockStepSeconds * audio.sampleRate);
  std::vector<double> blocks;
  // At 44100 Hz a block is 17640 samples and a step 4410. A tail shorter than a block is left out,
  // so an excerpt under 400 ms has no blocks and ends as minus infinity.
  for (size_t s = 0; s + block <= l.size(); s += step) blocks.push_back((prefix[s + block] - prefix[s]) / block);
  auto gatedMean = [&](double gate) {
    double sum = 0;
    int count = 0;
    for (double z : blocks) {
      if (Lufs(z) > gate) {
        sum += z;
        ++count;
      }
    }
    return count > 0 ? sum / count : 0.0;
  };
  // The first pass finds the level that sets the second gate: -14 LUFS gives a gate of -24, while
  // -65 would give -75 and is held at -70. Means are taken over energies, not over decibels.
  const double ungated = gatedMean(AbsoluteGateLufs);
  if (ungated <= 0) return -HUGE_VAL;
  return Lufs(gatedMean(std::max(AbsoluteGateLufs, Lufs(ungated) + RelativeGateLu)));
}

double TruePeakDb(const StereoAudio& audio) {
  // Windowed-sinc interpolators for the points a quarter, half and three quarters past a sample.
  std::vector<std::vector<double>> phases;
  for (int p = 1; p < Oversampling; ++p) {
    std::vector<double> taps;
    for (int j = -InterpolationTaps + 1; j <= InterpolationTaps; ++j) {
      // p runs from 1 to 3, so t is never a whole number and the division by t below is never by
      // zero.
      const double t = j - static_cast<double>(p) / Oversampling;
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      taps.push_back(sinc * (0.5 + 0.5 * std::cos(std::numbers::pi * t / (InterpolationTaps + 1))));
    }
    phases.push_back(taps);
  }
  double peak = 0;
  for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
    const std::vector<float>& x = *channel;
    const auto n = static_cast<int64_t>(x.size());
    for (int64_t i = 0; i < n; ++i) {
      peak = std::max(peak, static_cast<double>(std::abs(x[i])));
      // The interpolator reads from x[i - 15] to x[i + 16]; nearer the ends only the samples
      // themselves count.
      if (i < InterpolationTaps - 1 || i + InterpolationTaps >= n) continue;
      for (const std::vector<double>& taps : phases) {
        double sum = 0;
        for (size_t j = 0; j < taps.size(); ++j) sum += taps[j] * x[i - InterpolationTaps + 1 + static_cast<int64_t>(j)];
        peak = std::max(peak, std::abs(sum));
      }
    }
  }
  return 20.0 * std::log10(peak);
}

std::vector<double> SpectralFlux(const StereoAudio& audio, int hopSamples) {
  const int64_t count = audio.Frames() / hopSamples;
  std::vector<double> flux(static_cast<size_t>(count), 0.0);
  std::vector<double> window(FluxWindow), previous(FluxWindow / 2 + 1, 0.0);
  for (int i = 0; i < FluxWindow; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / FluxWindow);
  std::vector<std::complex<double>> spectrum(FluxWindow);
  for (int64_t k = 0; k < count; ++k) {
    // Centres the window on the hop, so at k = 0 it starts at -1024; positions outside the audio
    // count as silence.
    const int64_t first = k * hopSamples - FluxWindow / 2;
    for (int i = 0; i < FluxWindow; ++i) {
      const int64_t s = first + i;
      const bool inside = s >= 0 && s < audio.Frames();
      spectrum[i] = inside ? window[i] * 0.5 * (audio.left[s] + audio.right[s]) : 0.0;
    }
    Fft(spectrum);
    double rise = 0;
    // The input is real, so the bins above the middle mirror these and would add nothing new.
    for (int bin = 0; bin <= FluxWindow / 2; ++bin) {
      const double magnitude = std::abs(spectrum[bin]);
      // Falling bins count as 0, so a note dying away does not hide one that starts. previous
      // begins at zero, so element 0 holds the first window's whole spectrum.
      rise += std::max(0.0, magnitude - previous[bin]);
      previous[bin] = magnitude;
    }
    flux[k] = rise;
  }
  return flux;
}
