// The audio back-end over SDL2_mixer: music streams are Mix_Music (MP3 through SDL_mixer's
// decoders), samples are Mix_Chunk on the mixer's channels, the reverb and the level meter
// run in the post-mix callback.
//
// Units: positions in bytes of 16-bit stereo PCM at 44100 Hz; levels are 16-bit peaks.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/audio_reverb.h"

namespace {

// Frames per mixer buffer: about 23 ms at 44100 Hz, short enough for a timeline in ms.
constexpr int MixerBufferFrames = 1024;
// SDL's dummy driver sleeps a whole number of milliseconds per buffer and then mixes, so it
// falls behind real time by a fixed amount per buffer; with ~93 ms buffers that stays
// well under 1 %, and no one hears the extra latency.
constexpr int DummyDriverBufferFrames = 4096;
constexpr const char* DummyDriverName = "dummy";
constexpr int BytesPerStereoFrame = 4;
constexpr uint32_t PeakMax = 32768;

// Set on the audio thread when the playing music reaches its end; Mix_HookMusicFinished
// forbids calling SDL_mixer from there, so the flag is all it touches.
std::atomic<bool> MusicEnded{false};

void SDLCALL OnMusicFinished() { MusicEnded.store(true); }

class SdlMixerBackend final : public AudioBackend {
 public:
  bool VersionOk() override {
    const SDL_version* linked = Mix_Linked_Version();
    return SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >= SDL_MIXER_COMPILEDVERSION;
  }

  bool InitDevice(uint16_t device, bool mono) override {
    if (open_) return true;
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
    if (Mix_OpenAudioDevice(AudioSampleRate, AUDIO_S16SYS, mono ? 1 : 2, bufferFrames, deviceName, 0) != 0) {
      std::fprintf(stderr, "Sound: the audio device cannot be opened: %s\n", Mix_GetError());
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    Uint16 format = 0;
    Mix_QuerySpec(&rate_, &format, &channels_);
    reverb_.Configure(reverbSettings_, rate_);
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
    Mix_HookMusicFinished(nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (Mix_Music*& music : musics_)
      if (music) Mix_FreeMusic(music);
    for (Mix_Chunk*& chunk : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    musics_.clear();
    chunks_.clear();
    playing_ = nullptr;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    MusicEnded.store(false);
    level_.store(0);
    open_ = false;
  }

  AudioHandle CreateStreamFile(const std::string& path) override {
    if (!open_) return 0;
    return Keep(musics_, Mix_LoadMUS(path.c_str()), path + " cannot be played");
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
  }

  bool TakeStreamEnded() override { return MusicEnded.exchange(false); }

  uint32_t StreamPosition(AudioHandle stream) override {
    Mix_Music* music = Find(musics_, stream);
    if (!music) return 0;
    const double seconds = Mix_GetMusicPosition(music);
    if (!(seconds > 0.0)) return 0;
    const double frames = std::floor(seconds * AudioSampleRate);
    const double bytes = frames * BytesPerStereoFrame;
    return bytes >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(bytes);
  }

  bool SeekStream(AudioHandle stream, uint32_t ms) override {
    Mix_Music* music = Find(musics_, stream);
    if (!music || music != playing_) return false;
    return Mix_SetMusicPosition(ms / 1000.0) == 0;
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
  }

  bool open_ = false;
  int rate_ = AudioSampleRate;
  int channels_ = 0;
  std::vector<Mix_Music*> musics_;
  std::vector<Mix_Chunk*> chunks_;
  Mix_Music* playing_ = nullptr;  // the music last started with PlayStream
  std::mutex reverbMutex_;  // guards reverb_ between SetReverb and the audio thread
  AudioReverb reverb_;
  ReverbSettings reverbSettings_;
  std::atomic<uint32_t> level_{0};
};

}  // namespace

AudioBackend& SdlMixerAudioBackend() {
  // Never destroyed: the sound is freed by a shutdown step that may run from the exit hook,
  // after the destructors of function-local statics.
  static SdlMixerBackend& backend = *new SdlMixerBackend;
  return backend;
}
