// The desktop's audio back-end: music streams decoded from memory (desktop/mp3_decoder.h),
// samples on a few mixing channels, the reverb and the level meter, mixed on the output's
// thread into the output stream (desktop/audio_output.h). Each stretch handed to the output
// is noted with the music it holds, so the frame the server says is heard names the music
// position heard: the music clock's reports come from the server's own timing.
//
// Units: positions in bytes of 16-bit stereo PCM at 44100 Hz for the interface; frames
// inside; report times in microseconds of ReadWallClockUs, music in milliseconds.
#include <SDL2/SDL.h>
#include <pulse/version.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/desktop/audio_driver_list.h"
#include "platform/desktop/audio_output.h"
#include "platform/desktop/audio_reverb.h"
#include "platform/wall_clock.h"
#include "base/file_read.h"
#include "platform/desktop/heard_map.h"
#include "platform/desktop/mp3_decoder.h"

namespace {

constexpr int StereoChannels = 2;
constexpr uint32_t PeakMax = 32768;
constexpr double MsPerSecond = 1000.0;
constexpr int BytesPerStereoFrame = 4;
// Samples that can sound at once.
constexpr size_t SampleChannelCount = 16;
// A music file is read into memory up to this size (an hour of 192 kbit/s MP3).
constexpr uint64_t MaxMusicFileBytes = 96u << 20;
// A sample file is read up to this size (about a minute of 16-bit stereo WAV).
constexpr uint64_t MaxSampleFileBytes = 16u << 20;
// One report per pass of the main loop: polls closer than this find nothing new.
constexpr uint64_t ReportSpacingUs = 2000;

struct MusicEntry {
  std::vector<uint8_t> bytes;  // the file read into memory; empty for a caller's memory block
  std::unique_ptr<Mp3Decoder> decoder;
};

struct SampleChannel {
  const std::vector<int16_t>* frames = nullptr;  // stereo; null: the channel is free
  AudioHandle sample = 0;
  size_t next = 0;  // frame
};

bool LibraryVersionAtLeast(const char* found, const char* built) {
  int foundParts[3] = {}, builtParts[3] = {};
  std::sscanf(found, "%d.%d.%d", &foundParts[0], &foundParts[1], &foundParts[2]);
  std::sscanf(built, "%d.%d.%d", &builtParts[0], &builtParts[1], &builtParts[2]);
  return !std::lexicographical_compare(foundParts, foundParts + 3, builtParts, builtParts + 3);
}

// A sample file as stereo frames at 44100 Hz: WAV through SDL's reader and converter, or MP3.
bool DecodeSample(const std::vector<uint8_t>& bytes, std::vector<int16_t>& frames) {
  SDL_AudioSpec wavFormat{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (source && SDL_LoadWAV_RW(source, 1, &wavFormat, &data, &length)) {
    SDL_AudioCVT convert{};
    const int built = SDL_BuildAudioCVT(&convert, wavFormat.format, wavFormat.channels, wavFormat.freq,
                                        AUDIO_S16SYS, StereoChannels, AudioSampleRate);
    bool ok = built >= 0;
    if (ok) {
      std::vector<uint8_t> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(1, convert.len_mult)));
      std::copy(data, data + length, work.begin());
      convert.buf = work.data();
      convert.len = static_cast<int>(length);
      ok = SDL_ConvertAudio(&convert) == 0;
      if (ok) {
        frames.resize(static_cast<size_t>(convert.len_cvt) / sizeof(int16_t));
        std::copy_n(work.data(), frames.size() * sizeof(int16_t), reinterpret_cast<uint8_t*>(frames.data()));
      }
    }
    SDL_FreeWAV(data);
    return ok;
  }
  std::unique_ptr<Mp3Decoder> decoder = Mp3Decoder::Open(bytes.data(), bytes.size());
  if (!decoder) return false;
  constexpr size_t Chunk = 4096;
  std::vector<int16_t> chunk(Chunk * StereoChannels);
  for (size_t got; (got = decoder->Read(chunk.data(), Chunk)) > 0;)
    frames.insert(frames.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got * StereoChannels));
  return !frames.empty();
}

class DesktopAudioBackend final : public AudioBackend {
 public:
  bool VersionOk() override { return LibraryVersionAtLeast(pa_get_library_version(), pa_get_headers_version()); }

  bool InitDevice(uint16_t device, bool mono) override {
    if (output_) return true;
    if (device > 0) {
      // The sound server chooses the output (PULSE_SINK names another); only the default is offered.
      std::fprintf(stderr, "Sound: there is no audio device %u\n", static_cast<unsigned>(device));
      NoteAudioFailureReason("no audio device");
      return false;
    }
    channels_ = mono ? 1 : StereoChannels;
    reverb_.Configure(reverbSettings_, AudioSampleRate);
    std::string reason = "no audio driver";
    for (const std::string& driver : AudioDriverList()) {
      std::unique_ptr<AudioOutput> output = MakeAudioOutput(driver);
      if (!output) continue;
      std::string why;
      if (output->Open(channels_, AudioSampleRate, &Fill, this, why)) {
        output_ = std::move(output);
        return true;
      }
      reason = why;
    }
    std::fprintf(stderr, "Sound: the audio output cannot be opened: %s\n", reason.c_str());
    NoteAudioFailureReason(reason);
    return false;
  }

  void Start() override { SetPaused(false); }
  void Stop() override { SetPaused(true); }

  void Free() override {
    if (!output_) return;
    output_->Close();  // the output's thread is done with the mixer after this
    output_.reset();
    const std::lock_guard<std::mutex> lock(mutex_);
    musics_.clear();
    samples_.clear();
    sampleChannels_ = {};
    playing_ = 0;
    current_ = 0;
    replayed_ = false;
    heard_.Clear();
    paused_ = false;
    musicEnded_.store(false);
    level_.store(0);
  }

  // The whole file is read now, so the output's thread decodes from memory and never waits
  // for a disk.
  AudioHandle CreateStreamFile(const std::string& path) override {
    if (!output_) return 0;
    MusicEntry entry;
    if (ReadWholeFile(path, MaxMusicFileBytes, entry.bytes) != 0) {
      std::fprintf(stderr, "Sound: %s cannot be played: it cannot be read\n", path.c_str());
      return 0;
    }
    entry.decoder = Mp3Decoder::Open(entry.bytes.data(), entry.bytes.size());
    if (!entry.decoder) {
      std::fprintf(stderr, "Sound: %s cannot be played: it is not an MP3 stream\n", path.c_str());
      return 0;
    }
    return KeepMusic(std::move(entry));
  }

  AudioHandle CreateStreamMemory(const void* data, size_t length) override {
    if (!output_ || !data || length > static_cast<size_t>(INT_MAX)) return 0;
    MusicEntry entry;
    entry.decoder = Mp3Decoder::Open(data, length);
    if (!entry.decoder) {
      std::fprintf(stderr, "Sound: a stream in memory cannot be played: it is not an MP3 stream\n");
      return 0;
    }
    return KeepMusic(std::move(entry));
  }

  bool IsStreamActive(AudioHandle stream) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stream != 0 && stream == playing_;
  }

  bool PlayStream(AudioHandle stream) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    MusicEntry* music = FindMusic(stream);
    if (!music) return false;
    if (!music->decoder->Seek(0)) {
      std::fprintf(stderr, "Sound: a stream cannot start: its start cannot be found\n");
      playing_ = 0;
      return false;
    }
    musicEnded_.store(false);
    playing_ = stream;
    replayed_ = endedSerial_ == serial_;
    current_ = stream;
    ++serial_;
    serialStartFrame_ = 0;
    mixedEndFrame_ = 0;
    return true;
  }

  void FreeStream(AudioHandle stream) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!FindMusic(stream)) return;
    if (stream == playing_) playing_ = 0;  // an end asked for, not reached: no end noted
    if (stream == current_) current_ = 0;
    musics_[stream - 1] = MusicEntry{};
  }

  bool TakeStreamEnded() override { return musicEnded_.exchange(false); }

  // The position heard now; before the music of the latest start or seek is heard, that
  // start or seek's position.
  uint32_t StreamPosition(AudioHandle stream) override {
    uint64_t frame = 0;
    uint32_t serial = 0;
    bool replayed = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      MusicEntry* music = FindMusic(stream);
      if (!music) return 0;
      frame = stream == current_ ? serialStartFrame_ : music->decoder->Position();
      serial = serial_;
      replayed = replayed_;
    }
    // Music started after the one before played to its end is heard only once that end
    // has been: until then that is the position heard.
    HeardMusic heard;
    if (stream == current_ && (HeardNow(heard, serial, false) || (replayed && HeardNow(heard, serial - 1, false))))
      frame = static_cast<uint64_t>(heard.startMs * AudioSampleRate / MsPerSecond);
    const double bytes = static_cast<double>(frame) * BytesPerStereoFrame;
    return bytes >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(bytes);
  }

  bool SeekStream(AudioHandle stream, uint32_t ms) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    MusicEntry* music = FindMusic(stream);
    if (!music || stream != current_) return false;
    const uint64_t frame = static_cast<uint64_t>(ms) * AudioSampleRate / static_cast<uint64_t>(MsPerSecond);
    const bool moved = music->decoder->Seek(frame);
    // A stream that had played to its end plays on from there.
    if (moved) playing_ = stream;
    replayed_ = false;
    ++serial_;
    serialStartFrame_ = music->decoder->Position();
    mixedEndFrame_ = serialStartFrame_;
    return moved;
  }

  uint32_t StreamLevel(AudioHandle stream) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stream != 0 && stream == current_ ? level_.load() : 0;
  }

  AudioHandle LoadSample(const std::string& path) override {
    if (!output_) return 0;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> frames;
    if (ReadWholeFile(path, MaxSampleFileBytes, bytes) != 0 || !DecodeSample(bytes, frames)) {
      std::fprintf(stderr, "Sound: %s cannot be loaded: it is not a WAV or MP3 file\n", path.c_str());
      return 0;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    samples_.push_back(std::make_unique<std::vector<int16_t>>(std::move(frames)));
    return static_cast<AudioHandle>(samples_.size());
  }

  bool IsSampleActive(AudioHandle sample) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(sampleChannels_.begin(), sampleChannels_.end(),
                       [sample](const SampleChannel& channel) { return channel.frames && channel.sample == sample; });
  }

  void StopSample(AudioHandle sample) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (SampleChannel& channel : sampleChannels_)
      if (channel.sample == sample) channel = SampleChannel{};
  }

  bool PlaySample(AudioHandle sample) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (sample == 0 || sample > samples_.size()) return false;
    for (SampleChannel& channel : sampleChannels_) {
      if (channel.frames) continue;
      channel = SampleChannel{samples_[sample - 1].get(), sample, 0};
      return true;
    }
    return false;
  }

  void SetReverb(const ReverbSettings& settings) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    reverbSettings_ = settings;
    reverb_.Configure(settings, AudioSampleRate);
  }

  bool TakeMusicReport(HeardMusic& report) override {
    uint64_t lastUs = lastReportUs_;
    if (!HeardNow(report, serial_, true) || report.heardAtUs < lastUs + ReportSpacingUs) return false;
    lastReportUs_ = report.heardAtUs;
    return true;
  }

  bool OutputLost() override { return output_ && output_->Lost(); }

 private:
  AudioHandle KeepMusic(MusicEntry entry) {
    const std::lock_guard<std::mutex> lock(mutex_);
    musics_.push_back(std::move(entry));
    return static_cast<AudioHandle>(musics_.size());
  }

  // Under mutex_.
  MusicEntry* FindMusic(AudioHandle handle) {
    if (handle < 1 || handle > musics_.size() || !musics_[handle - 1].decoder) return nullptr;
    return &musics_[handle - 1];
  }

  void SetPaused(bool paused) {
    if (!output_) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      paused_ = paused;
    }
    output_->SetPaused(paused);
  }

  // The music of start or seek `serial` heard now, as a report of the music clock; false
  // while none of it is heard, or, with `advancing`, while what is heard does not advance
  // (the silence after its end).
  bool HeardNow(HeardMusic& report, uint32_t serial, bool advancing) {
    uint64_t frame = 0, atUs = 0;
    if (!output_ || !output_->HeardFrame(frame, atUs)) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    uint64_t musicFrame = 0;
    if (!heard_.Find(frame, serial, advancing, musicFrame)) return false;
    report.startMs = static_cast<double>(musicFrame) * MsPerSecond / AudioSampleRate;
    report.endMs = static_cast<double>(mixedEndFrame_) * MsPerSecond / AudioSampleRate;
    report.mixedAtUs = atUs;
    report.heardAtUs = atUs;
    return true;
  }

  static void Fill(void* self, int16_t* out, size_t frames, uint64_t firstFrame) {
    static_cast<DesktopAudioBackend*>(self)->Mix(out, frames, firstFrame);
  }

  // On the output's thread: `frames` frames of the stream from `firstFrame`.
  void Mix(int16_t* out, size_t frames, uint64_t firstFrame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    mix_.assign(frames * StereoChannels, 0);
    decoded_.resize(frames * StereoChannels);
    size_t musicFrames = 0;
    MusicEntry* music = paused_ ? nullptr : FindMusic(playing_);
    if (music) {
      const uint64_t musicStart = music->decoder->Position();
      musicFrames = music->decoder->Read(decoded_.data(), frames);
      for (size_t i = 0; i < musicFrames * StereoChannels; ++i) mix_[i] += decoded_[i];
      heard_.Note(firstFrame, musicFrames, musicStart, serial_, true);
      mixedEndFrame_ = musicStart + musicFrames;
      if (musicFrames < frames) {
        playing_ = 0;
        endedSerial_ = serial_;
        musicEnded_.store(true);
      }
    }
    const uint64_t standsAt = music ? music->decoder->Position() : mixedEndFrame_;
    heard_.Note(firstFrame + musicFrames, frames - musicFrames, standsAt, serial_, false);
    if (!paused_) MixSamples(frames);

    uint32_t left = 0, right = 0;
    for (size_t frame = 0; frame < frames; ++frame) {
      const int32_t l = std::clamp(mix_[frame * 2], int32_t{INT16_MIN}, int32_t{INT16_MAX});
      const int32_t r = std::clamp(mix_[frame * 2 + 1], int32_t{INT16_MIN}, int32_t{INT16_MAX});
      if (channels_ == 1) {
        out[frame] = static_cast<int16_t>((l + r) / 2);
      } else {
        out[frame * 2] = static_cast<int16_t>(l);
        out[frame * 2 + 1] = static_cast<int16_t>(r);
      }
    }
    reverb_.Process(out, frames, channels_);
    for (size_t frame = 0; frame < frames; ++frame) {
      const int16_t* sample = out + frame * static_cast<size_t>(channels_);
      left = std::max<uint32_t>(left, static_cast<uint32_t>(std::abs(static_cast<int>(sample[0]))));
      right = std::max<uint32_t>(right, static_cast<uint32_t>(std::abs(static_cast<int>(sample[channels_ - 1]))));
    }
    level_.store(std::min(left, PeakMax) | (std::min(right, PeakMax) << 16));
  }

  void MixSamples(size_t frames) {
    for (SampleChannel& channel : sampleChannels_) {
      if (!channel.frames) continue;
      const size_t total = channel.frames->size() / StereoChannels;
      const size_t count = std::min(frames, total - channel.next);
      const int16_t* from = channel.frames->data() + channel.next * StereoChannels;
      for (size_t i = 0; i < count * StereoChannels; ++i) mix_[i] += from[i];
      channel.next += count;
      if (channel.next >= total) channel = SampleChannel{};
    }
  }

  std::unique_ptr<AudioOutput> output_;
  int channels_ = StereoChannels;
  std::mutex mutex_;  // everything below, between the main thread and the output's thread
  std::vector<MusicEntry> musics_;  // by handle - 1; a freed entry has no decoder
  std::vector<std::unique_ptr<std::vector<int16_t>>> samples_;  // stereo frames, by handle - 1
  std::array<SampleChannel, SampleChannelCount> sampleChannels_{};
  AudioHandle current_ = 0;         // the music last started
  AudioHandle playing_ = 0;         // the same while it is being decoded, until its end
  uint32_t endedSerial_ = UINT32_MAX;  // the start or seek whose music was decoded to its end
  bool replayed_ = false;           // the latest start followed such an end
  bool paused_ = false;
  uint32_t serial_ = 0;             // bumped by every start and seek
  uint64_t serialStartFrame_ = 0;   // where the latest start or seek put the music
  uint64_t mixedEndFrame_ = 0;      // the end of the music handed to the output
  HeardMap heard_;
  std::vector<int32_t> mix_;        // stereo sums of one fill
  std::vector<int16_t> decoded_;
  AudioReverb reverb_;
  ReverbSettings reverbSettings_;
  std::atomic<bool> musicEnded_{false};
  std::atomic<uint32_t> level_{0};
  uint64_t lastReportUs_ = 0;       // main thread
};

}  // namespace

AudioBackend& ProgramAudioBackend() {
  // Never destroyed: the sound is freed by a shutdown step that may run from the exit hook,
  // after the destructors of function-local statics.
  static DesktopAudioBackend& backend = *new DesktopAudioBackend;
  return backend;
}
