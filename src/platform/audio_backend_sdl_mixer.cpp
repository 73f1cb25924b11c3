// The audio back-end over SDL2_mixer: music streams are Mix_Music (MP3 through SDL_mixer's
// decoders), samples are Mix_Chunk on the mixer's channels, the reverb, the level meter and
// the music clock's reports run in the post-mix callback.
//
// Units: positions in bytes of 16-bit stereo PCM at 44100 Hz; levels are 16-bit peaks;
// report times in microseconds of ReadWallClockUs, music in milliseconds.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/audio_drivers.h"
#include "platform/audio_reverb.h"
#include "platform/clock.h"
#include "platform/file_read.h"

namespace {

// Frames per mixer buffer: about 186 ms at 44100 Hz. Where the sound server keeps no more
// than one buffer queued (SDL's own request), this is how long the mixing thread may wait
// for a core before the listener hears a gap; see PulseLatencyMs for PulseAudio. The picture
// follows the music as heard, so the length costs no sync.
constexpr int MixerBufferFrames = 8192;
// SDL's dummy driver sleeps a whole number of milliseconds per buffer and then mixes, so it
// falls behind real time by a fixed amount per buffer; with ~93 ms buffers that stays
// well under 1 %, and no one hears the extra latency.
constexpr int DummyDriverBufferFrames = 4096;
constexpr const char* DummyDriverName = "dummy";
// The sound server's whole queue for the stream (its latency target, ms), through the
// variable its client library reads. SDL asks for a target of one buffer and writes a
// buffer only when a whole one fits, so the server's queue ran dry whenever a buffer came
// late at all: a request 30 ms late on a machine busy with compiler jobs was a 30 ms gap,
// though the mixing thread itself ran on time. With this target the server's queue has room
// for more than one buffer, and the same load gave no gap. The picture follows the music as
// heard, so the longer queue costs no sync; a pause is heard up to that much later. A value
// the user set stays.
constexpr const char* PulseLatencyMs = "400";
constexpr int BytesPerStereoFrame = 4;
constexpr uint32_t PeakMax = 32768;
constexpr double MsPerSecond = 1000.0;
constexpr double UsPerMs = 1000.0;
// Reports the mixing thread may hold before the main thread takes them (about 20 s of
// buffers); when full, new reports are dropped, never old ones overwritten.
constexpr size_t ReportCapacity = 256;
// The mixing thread's real-time level above the lowest: that of a sound server's threads.
constexpr int MixingThreadRealtimeLevel = 4;
// A music file is read into memory up to this size (an hour of 192 kbit/s MP3); a larger
// one is decoded from the file as it plays.
constexpr uint64_t MaxMusicFileBytes = 96u << 20;

// Set on the audio thread when the playing music reaches its end; Mix_HookMusicFinished
// forbids calling SDL_mixer from there, so the flag is all it touches.
std::atomic<bool> MusicEnded{false};

void SDLCALL OnMusicFinished() { MusicEnded.store(true); }

// Set from SDL's event watch (on whichever thread notices) when an output device goes away:
// a sound server that died, a device unplugged.
std::atomic<bool> OutputGone{false};

int SDLCALL WatchOutputRemoval(void*, SDL_Event* event) {
  if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture) OutputGone.store(true);
  return 0;
}

// Asks for real-time scheduling for the calling thread (the mixing thread), as a sound
// server's own threads have; where the system refuses, the thread keeps what SDL gave it
// (a high priority at best). A nice value alone did not keep a busy machine's compiler
// jobs from delaying the mixing thread past the sound server's queue.
void AskRealtimeScheduling() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR) + MixingThreadRealtimeLevel;
  pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

// Reports handed from the mixing thread (the only writer) to the main thread (the only reader).
class ReportQueue {
 public:
  void Push(const HeardMusic& report) {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == ReportCapacity) return;
    slots_[head % ReportCapacity] = report;
    head_.store(head + 1, std::memory_order_release);
  }
  bool Pop(HeardMusic& report) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    report = slots_[tail % ReportCapacity];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

 private:
  HeardMusic slots_[ReportCapacity];
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
};

class SdlMixerBackend final : public AudioBackend {
 public:
  bool VersionOk() override {
    const SDL_version* linked = Mix_Linked_Version();
    return SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >= SDL_MIXER_COMPILEDVERSION;
  }

  bool InitDevice(uint16_t device, bool mono) override {
    if (open_) return true;
    setenv(PulseLatencyVariable, PulseLatencyMs, 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "Sound: SDL audio cannot start: %s\n", SDL_GetError());
      return false;
    }
    const char* deviceName = nullptr;  // the default output
    if (device > 0) {
      deviceName = SDL_GetAudioDeviceName(device - 1, 0);
      if (!deviceName) {
        std::fprintf(stderr, "Sound: there is no audio device %u\n", static_cast<unsigned>(device));
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
      }
    }
    // MP3 support may be a plug-in; without it opening a stream fails and says why.
    Mix_Init(MIX_INIT_MP3);
    const char* driver = SDL_GetCurrentAudioDriver();
    const int bufferFrames =
        driver && SDL_strcmp(driver, DummyDriverName) == 0 ? DummyDriverBufferFrames : MixerBufferFrames;
    realtimeAsked_ = false;  // a new mixing thread comes with the device
    if (Mix_OpenAudioDevice(AudioSampleRate, AUDIO_S16SYS, mono ? 1 : 2, bufferFrames, deviceName, 0) != 0) {
      std::fprintf(stderr, "Sound: the audio device cannot be opened: %s\n", Mix_GetError());
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    Uint16 format = 0;
    Mix_QuerySpec(&rate_, &format, &channels_);
    reverb_.Configure(reverbSettings_, rate_);
    // Under PulseAudio at the 400 ms target: 204 ms.
    const int heardFrames = HeardLatencyFrames(driver ? driver : "", bufferFrames, rate_, getenv(PulseLatencyVariable));
    modelLatencyUs_ = static_cast<uint64_t>(heardFrames * MsPerSecond * UsPerMs / rate_);
    OutputGone.store(false);
    SDL_AddEventWatch(&WatchOutputRemoval, nullptr);
    MusicEnded.store(false);
    Mix_HookMusicFinished(&OnMusicFinished);
    Mix_SetPostMix(&OnPostMix, this);
    open_ = true;
    return true;
  }

  void Start() override {
    if (!open_) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }

  void Stop() override {
    if (!open_) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
  }

  void Free() override {
    if (!open_) return;
    SDL_DelEventWatch(&WatchOutputRemoval, nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (Mix_Music*& music : musics_)
      if (music) Mix_FreeMusic(music);
    for (Mix_Chunk*& chunk : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    musics_.clear();
    musicBytes_.clear();
    chunks_.clear();
    playing_ = nullptr;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    MusicEnded.store(false);
    level_.store(0);
    open_ = false;
  }

  // The whole file is read now, so the mixing thread decodes from memory and never waits
  // for a disk (or a page cache that a busy machine has emptied).
  AudioHandle CreateStreamFile(const std::string& path) override {
    if (!open_) return 0;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, MaxMusicFileBytes, bytes) != 0) {
      // SDL_mixer names the reason in its own words, as for any other file it cannot play.
      return Keep(musics_, Mix_LoadMUS(path.c_str()), path + " cannot be played");
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Music* music = source ? Mix_LoadMUS_RW(source, 1) : nullptr;
    const AudioHandle handle = Keep(musics_, music, path + " cannot be played");
    if (handle != 0) {
      musicBytes_.resize(musics_.size());
      musicBytes_[handle - 1] = std::move(bytes);
    }
    return handle;
  }

  AudioHandle CreateStreamMemory(const void* data, size_t length) override {
    if (!open_ || !data || length > static_cast<size_t>(INT_MAX)) return 0;
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(length));
    return Keep(musics_, source ? Mix_LoadMUS_RW(source, 1) : nullptr, "a stream in memory cannot be played");
  }

  bool IsStreamActive(AudioHandle stream) override {
    Mix_Music* music = Find(musics_, stream);
    return music && music == playing_ && Mix_PlayingMusic();
  }

  bool PlayStream(AudioHandle stream) override {
    Mix_Music* music = Find(musics_, stream);
    if (!music) return false;
    MusicEnded.store(false);
    if (Mix_PlayMusic(music, 0) != 0) {
      std::fprintf(stderr, "Sound: a stream cannot start: %s\n", Mix_GetError());
      playing_ = nullptr;
      return false;
    }
    playing_ = music;
    ++musicSerial_;  // after the start: the next buffer mixed counts from the new position
    return true;
  }

  void FreeStream(AudioHandle stream) override {
    Mix_Music* music = Find(musics_, stream);
    if (!music) return;
    if (music == playing_) {
      // Halting runs the finished hook on this thread; that end was asked for, not reached.
      Mix_HaltMusic();
      MusicEnded.store(false);
      playing_ = nullptr;
    }
    Mix_FreeMusic(music);
    musics_[stream - 1] = nullptr;
    if (stream <= musicBytes_.size()) musicBytes_[stream - 1] = std::vector<uint8_t>();
  }

  bool TakeStreamEnded() override { return MusicEnded.exchange(false); }

  // The position heard now, from the newest report of the music since its last start or
  // seek; before there is one, the decoder's.
  uint32_t StreamPosition(AudioHandle stream) override {
    Mix_Music* music = Find(musics_, stream);
    if (!music) return 0;
    double ms = -1.0;
    if (music == playing_) {
      const std::lock_guard<std::mutex> lock(latestMutex_);
      if (latestSerial_ == musicSerial_.load()) {
        const double sinceHeardMs = (static_cast<double>(ReadWallClockUs()) - latest_.heardAtUs) / UsPerMs;
        ms = std::clamp(latest_.startMs + sinceHeardMs, 0.0, latest_.endMs);
      }
    }
    if (ms < 0.0) ms = Mix_GetMusicPosition(music) * MsPerSecond;
    if (!(ms > 0.0)) return 0;
    const double frames = std::floor(ms * AudioSampleRate / MsPerSecond);
    const double bytes = frames * BytesPerStereoFrame;
    return bytes >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(bytes);
  }


  bool SeekStream(AudioHandle stream, uint32_t ms) override {
    Mix_Music* music = Find(musics_, stream);
    if (!music || music != playing_) return false;
    const bool moved = Mix_SetMusicPosition(ms / MsPerSecond) == 0;
    ++musicSerial_;
    return moved;
  }

  uint32_t StreamLevel(AudioHandle stream) override {
    Mix_Music* music = Find(musics_, stream);
    return music && music == playing_ ? level_.load() : 0;
  }

  AudioHandle LoadSample(const std::string& path) override {
    if (!open_) return 0;
    return Keep(chunks_, Mix_LoadWAV(path.c_str()), path + " cannot be loaded");
  }

  bool IsSampleActive(AudioHandle sample) override { return VisitSampleChannels(sample, false); }
  void StopSample(AudioHandle sample) override { VisitSampleChannels(sample, true); }

  bool PlaySample(AudioHandle sample) override {
    Mix_Chunk* chunk = Find(chunks_, sample);
    return chunk && Mix_PlayChannel(-1, chunk, 0) != -1;
  }

  void SetReverb(const ReverbSettings& settings) override {
    reverbSettings_ = settings;
    if (!open_) return;
    const std::lock_guard<std::mutex> lock(reverbMutex_);
    reverb_.Configure(settings, rate_);
  }

  bool TakeMusicReport(HeardMusic& report) override { return reports_.Pop(report); }

  bool OutputLost() override { return open_ && OutputGone.load(); }

 private:
  // Handles are 1 + the index in the back-end's table; a freed slot stays empty. A null
  // item (the load failed) gets handle 0 and a line naming the file and SDL_mixer's reason.
  template <typename T>
  static AudioHandle Keep(std::vector<T*>& table, T* item, const std::string& failure) {
    if (!item) {
      std::fprintf(stderr, "Sound: %s: %s\n", failure.c_str(), Mix_GetError());
      return 0;
    }
    table.push_back(item);
    return static_cast<AudioHandle>(table.size());
  }

  // Whether any mixer channel plays the sample; with `halt`, those channels are stopped.
  bool VisitSampleChannels(AudioHandle sample, bool halt) {
    Mix_Chunk* chunk = Find(chunks_, sample);
    if (!chunk) return false;
    bool found = false;
    const int channels = Mix_AllocateChannels(-1);
    for (int channel = 0; channel < channels; ++channel) {
      if (!Mix_Playing(channel) || Mix_GetChunk(channel) != chunk) continue;
      found = true;
      if (halt) Mix_HaltChannel(channel);
    }
    return found;
  }
  template <typename T>
  static T* Find(const std::vector<T*>& table, AudioHandle handle) {
    return handle >= 1 && handle <= table.size() ? table[handle - 1] : nullptr;
  }

  // Audio thread: reverb, then the peak of each channel for the level meter.
  static void SDLCALL OnPostMix(void* self, Uint8* stream, int length) {
    auto* backend = static_cast<SdlMixerBackend*>(self);
    if (!backend->realtimeAsked_) {
      backend->realtimeAsked_ = true;
      AskRealtimeScheduling();
    }
    const int channels = backend->channels_;
    if (channels <= 0 || length <= 0) return;
    auto* samples = reinterpret_cast<int16_t*>(stream);
    const size_t frames = static_cast<size_t>(length) / (sizeof(int16_t) * static_cast<size_t>(channels));
    {
      // The audio thread never waits: while new settings are being made, a buffer goes dry.
      const std::unique_lock<std::mutex> lock(backend->reverbMutex_, std::try_to_lock);
      if (lock.owns_lock()) backend->reverb_.Process(samples, frames, channels);
    }

    uint32_t left = 0, right = 0;
    for (size_t frame = 0; frame < frames; ++frame) {
      const int16_t* out = samples + frame * static_cast<size_t>(channels);
      left = std::max<uint32_t>(left, static_cast<uint32_t>(std::abs(static_cast<int>(out[0]))));
      right = std::max<uint32_t>(right, static_cast<uint32_t>(std::abs(static_cast<int>(out[channels > 1 ? 1 : 0]))));
    }
    backend->level_.store(std::min(left, PeakMax) | (std::min(right, PeakMax) << 16));
    backend->ReportMusic(frames);
  }

  // Audio thread, with SDL_mixer's lock held (which its position query takes again): the
  // music of the buffer just mixed. Within one start or seek the position is counted in
  // whole buffers, exact; the decoder's own position, which runs up to one MP3 frame ahead
  // of what was mixed, only gives the start.
  void ReportMusic(size_t frames) {
    const uint64_t mixedAt = ReadWallClockUs();
    const double decodedMs = Mix_PlayingMusic() && !Mix_PausedMusic() ? Mix_GetMusicPosition(nullptr) * MsPerSecond : -1.0;
    const uint32_t serial = musicSerial_.load();
    if (!(decodedMs >= 0.0)) return;
    const double bufferMs = static_cast<double>(frames) * MsPerSecond / rate_;
    if (serial != countedSerial_) {
      countedSerial_ = serial;
      countedEndMs_ = decodedMs;
    } else {
      countedEndMs_ += bufferMs;
    }
    const double startMs = countedEndMs_ - bufferMs;
    const HeardMusic report{startMs, countedEndMs_, mixedAt, mixedAt + modelLatencyUs_};
    reports_.Push(report);
    // The main thread only reads it for a moment; rather than wait, this buffer goes unnoted.
    const std::unique_lock<std::mutex> lock(latestMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    latest_ = report;
    latestSerial_ = serial;
  }

  bool open_ = false;
  int rate_ = AudioSampleRate;
  int channels_ = 0;
  std::vector<Mix_Music*> musics_;
  std::vector<std::vector<uint8_t>> musicBytes_;  // the file each music decodes from, by handle
  std::vector<Mix_Chunk*> chunks_;
  Mix_Music* playing_ = nullptr;  // the music last started with PlayStream
  std::mutex reverbMutex_;  // guards reverb_ between SetReverb and the audio thread
  AudioReverb reverb_;
  ReverbSettings reverbSettings_;
  std::atomic<uint32_t> level_{0};
  uint64_t modelLatencyUs_ = 0;  // from mixing a buffer to hearing its start
  // Bumped by the main thread after each start or seek; the mixing thread then takes the
  // decoder's position as its count's new start.
  std::atomic<uint32_t> musicSerial_{0};
  uint32_t countedSerial_ = 0;
  double countedEndMs_ = 0;
  ReportQueue reports_;
  bool realtimeAsked_ = false;  // by the mixing thread, once
  std::mutex latestMutex_;  // guards latest_ and latestSerial_ between the threads
  HeardMusic latest_;       // the newest report, for StreamPosition
  uint32_t latestSerial_ = UINT32_MAX;
};

}  // namespace

AudioBackend& ProgramAudioBackend() {
  // Never destroyed: the sound is freed by a shutdown step that may run from the exit hook,
  // after the destructors of function-local statics.
  static SdlMixerBackend& backend = *new SdlMixerBackend;
  return backend;
}
