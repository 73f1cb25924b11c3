#include "music/soundtrack.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <numbers>

#include "datagen.h"

namespace {

constexpr double SamplesPerMs = SampleRate / 1000.0;
constexpr float MasterGain = 0.37f;
constexpr double FadeMs = 5000;             // the outro's last five seconds fade to silence
constexpr double FadeStartMs = FadeEndMs - FadeMs;
constexpr double DcBlockPole = 0.9995;      // one-pole high-pass at about 3.5 Hz
constexpr double LimiterLookaheadMs = 1.5;
constexpr double LimiterReleaseMs = 120;
constexpr double DelayBeats = 0.75;         // dotted eighth
constexpr int Mp3KbitPerSecond = 192;
constexpr int LameQuality = 2;              // 0 best .. 9 fastest
constexpr int EncodeChunkFrames = 1152 * 32;
constexpr int ProgressStepPercent = 10;

// Gain that brings every sample under the ceiling without a step: a sliding minimum of the
// needed gain over the look-ahead, a slow release, then a moving average as long as the
// look-ahead (the average of minima that all cover a sample cannot exceed its own need).
std::vector<float> LimiterGain(const std::vector<float>& left, const std::vector<float>& right, float ceiling) {
  const int64_t length = static_cast<int64_t>(left.size());
  const int64_t window = std::max<int64_t>(1, std::llround(LimiterLookaheadMs * SamplesPerMs));
  std::vector<float> need(length);
  for (int64_t i = 0; i < length; ++i) {
    const float peak = std::max(std::abs(left[i]), std::abs(right[i]));
    need[i] = peak > ceiling ? ceiling / peak : 1.0f;
  }
  // held[i] = min(need[i .. i + window - 1]), then released slowly towards 1.
  std::vector<float> held(length);
  std::deque<int64_t> minima;
  const float release = static_cast<float>(1.0 / (LimiterReleaseMs * SamplesPerMs));
  float released = 1.0f;
  for (int64_t i = length - 1 + window - 1; i >= 0; --i) {
    if (i < length) {
      while (!minima.empty() && need[minima.back()] >= need[i]) minima.pop_back();
      minima.push_back(i);
    }
    while (!minima.empty() && minima.front() >= i + window) minima.pop_front();
    if (i < length) held[i] = minima.empty() ? 1.0f : need[minima.front()];
  }
  for (int64_t i = 0; i < length; ++i) {
    released = std::min(held[i], released + (1.0f - released) * release);
    held[i] = released;
  }
  std::vector<float> gain(length);
  double sum = 0;
  for (int64_t i = 0; i < length; ++i) {
    sum += held[i];
    if (i >= window) sum -= held[i - window];
    const int64_t count = std::min(i + 1, window);
    gain[i] = static_cast<float>(sum / static_cast<double>(count));
  }
  return gain;
}

float FadeOut(int64_t sample) {
  const double ms = sample / SamplesPerMs;
  if (ms <= FadeStartMs) return 1.0f;
  if (ms >= FadeEndMs) return 0.0f;
  const double x = (ms - FadeStartMs) / (FadeEndMs - FadeStartMs);
  return static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * x));
}

// Tells `progress` each time `done` of `total` passes another step of ProgressStepPercent.
class ProgressSteps {
 public:
  explicit ProgressSteps(StepProgress progress) : progress_(progress) {}
  void Done(int64_t done, int64_t total) {
    if (!progress_ || total <= 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent < reported_ + ProgressStepPercent) return;
    reported_ = percent - percent % ProgressStepPercent;
    progress_(reported_);
  }

 private:
  StepProgress progress_;
  int reported_ = 0;
};

int16_t ToPcm(float sample) {
  return static_cast<int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

PcmAudio RenderSoundtrack(double lengthMs, StepProgress progress) {
  const std::vector<Bar> bars = BuildBars();
  const int64_t length = std::llround(lengthMs * SamplesPerMs);
  MixBuses buses(length);
  const std::vector<NoteEvent> events = ComposeScore(bars);
  ProgressSteps steps(progress);
  for (size_t i = 0; i < events.size(); ++i) {
    RenderEvent(events[i], buses);
    steps.Done(static_cast<int64_t>(i + 1), static_cast<int64_t>(events.size()));
  }
  const double beatSeconds = FitCutLine().spacingMs / 8.0 / 1000.0;
  ApplySendEffects(buses, beatSeconds * DelayBeats);

  // Remove any DC, apply the master gain and the final fade.
  for (std::vector<float>* channel : {&buses.left, &buses.right}) {
    double previousIn = 0, previousOut = 0;
    for (int64_t i = 0; i < length; ++i) {
      const double in = (*channel)[i];
      previousOut = in - previousIn + DcBlockPole * previousOut;
      previousIn = in;
      (*channel)[i] = static_cast<float>(previousOut) * MasterGain * FadeOut(i);
    }
  }
  const float ceiling = static_cast<float>(std::pow(10.0, PeakCeilingDb / 20.0));
  const std::vector<float> gain = LimiterGain(buses.left, buses.right, ceiling);
  PcmAudio pcm;
  pcm.samples.resize(static_cast<size_t>(length) * 2);
  for (int64_t i = 0; i < length; ++i) {
    pcm.samples[2 * i] = ToPcm(buses.left[i] * gain[i]);
    pcm.samples[2 * i + 1] = ToPcm(buses.right[i] * gain[i]);
  }
  return pcm;
}

bool EncodeMp3(const PcmAudio& pcm, std::vector<unsigned char>& mp3, std::string& error, StepProgress progress) {
  lame_global_flags* lame = lame_init();
  if (!lame) {
    error = "cannot start the MP3 encoder";
    return false;
  }
  lame_set_in_samplerate(lame, SampleRate);
  lame_set_out_samplerate(lame, SampleRate);
  lame_set_num_channels(lame, 2);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, Mp3KbitPerSecond);
  lame_set_quality(lame, LameQuality);
  lame_set_bWriteVbrTag(lame, 1);           // the info frame with delay and padding
  lame_set_write_id3tag_automatic(lame, 0);  // no tags: nothing but audio frames
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    error = "the MP3 encoder rejected its settings";
    return false;
  }
  mp3.clear();
  std::vector<short> chunk;
  std::vector<unsigned char> out(static_cast<size_t>(EncodeChunkFrames * 1.25 + 7200));
  ProgressSteps steps(progress);
  for (int64_t frame = 0; frame < pcm.Frames(); frame += EncodeChunkFrames) {
    const int frames = static_cast<int>(std::min<int64_t>(EncodeChunkFrames, pcm.Frames() - frame));
    chunk.assign(pcm.samples.begin() + 2 * frame, pcm.samples.begin() + 2 * (frame + frames));
    const int written =
        lame_encode_buffer_interleaved(lame, chunk.data(), frames, out.data(), static_cast<int>(out.size()));
    if (written < 0) {
      lame_close(lame);
      error = "the MP3 encoder failed (code " + std::to_string(written) + ")";
      return false;
    }
    mp3.insert(mp3.end(), out.begin(), out.begin() + written);
    steps.Done(frame + frames, pcm.Frames());
  }
  const int flushed = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
  if (flushed < 0) {
    lame_close(lame);
    error = "the MP3 encoder failed to flush (code " + std::to_string(flushed) + ")";
    return false;
  }
  mp3.insert(mp3.end(), out.begin(), out.begin() + flushed);
  // The encoder reserved the first frame for the info frame; fill it in now that the totals are known.
  const size_t tagSize = lame_get_lametag_frame(lame, out.data(), out.size());
  lame_close(lame);
  if (tagSize == 0 || tagSize > mp3.size()) {
    error = "the MP3 encoder produced no info frame";
    return false;
  }
  std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(tagSize), mp3.begin());
  return true;
}

int GenerateMusic(const std::filesystem::path& out) {
  const std::filesystem::path file = out / SoundtrackFile;
  std::vector<unsigned char> mp3;
  std::string error;
  if (!MakeDataFolders(out, error)) {
    std::fprintf(stderr, "vantrelline-datagen: %s\n", error.c_str());
    return 1;
  }
  // The synthesis and the encoding take most of a minute each on a slow machine: say how far
  // they are.
  const PcmAudio pcm = RenderSoundtrack(PieceMs, [](int percent) {
    std::fprintf(stderr, "vantrelline-datagen: music: %d %% of the notes synthesised\n", percent);
  });
  std::fprintf(stderr, "vantrelline-datagen: music: encoding to MP3 (192 kbit/s)\n");
  if (!EncodeMp3(pcm, mp3, error, [](int percent) {
        std::fprintf(stderr, "vantrelline-datagen: music: %d %% encoded to MP3\n", percent);
      })) {
    std::fprintf(stderr, "vantrelline-datagen: cannot make %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  // Write beside the target and rename, so a failed run never leaves half a file.
  const std::filesystem::path partial = out / (std::string(SoundtrackFile) + ".part");
  {
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    if (!stream.flush()) {
      std::fprintf(stderr, "vantrelline-datagen: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(partial, file, renameError);
  if (renameError) {
    std::fprintf(stderr, "vantrelline-datagen: cannot write %s: %s\n", file.c_str(), renameError.message().c_str());
    return 1;
  }
  return 0;
}
