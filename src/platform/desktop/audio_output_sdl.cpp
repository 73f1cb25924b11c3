// The dummy output: SDL's dummy audio driver, which pulls its buffers on SDL's audio thread in
// about real time and plays nothing (tests, machines without sound). Each buffer is taken to
// be heard from the moment it is pulled, the one before it having played.
//
// Units: frames; microseconds.
#include <SDL2/SDL.h>

#include <memory>

#include "platform/desktop/audio_output.h"
#include "platform/wall_clock.h"

namespace {

constexpr const char* DummyDriver = "dummy";
// SDL's dummy driver sleeps whole milliseconds per buffer, so its rate runs a little off real
// time; short buffers keep the picture's steps between two pulls small.
constexpr Uint16 DummyBufferFrames = 1024;

class SdlDummyOutput final : public AudioOutput {
 public:
  ~SdlDummyOutput() override { Close(); }

  bool Open(int channels, int rate, AudioFillFn fill, void* user, std::string& reason) override {
    fill_ = fill;
    user_ = user;
    channels_ = static_cast<size_t>(channels);
    heard_ = HeardEstimate(rate);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, DummyDriver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = "no audio driver";
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = DummyBufferFrames;
    want.callback = &Pull;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      reason = "no audio device";
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }

  void SetPaused(bool paused) override {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    heard_.SetPaused(paused, ReadWallClockUs());
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }

  bool HeardFrame(uint64_t& frame, uint64_t& atUs) override {
    if (device_ == 0) return false;
    SDL_LockAudioDevice(device_);
    atUs = ReadWallClockUs();
    const bool known = heard_.Estimate(atUs, frame);
    SDL_UnlockAudioDevice(device_);
    return known;
  }

  bool Lost() override { return false; }

 private:
  // SDL's audio thread, with the device locked.
  static void SDLCALL Pull(void* self, Uint8* stream, int bytes) {
    auto* output = static_cast<SdlDummyOutput*>(self);
    const size_t frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * output->channels_);
    const uint64_t first = output->heard_.Written();
    output->fill_(output->user_, reinterpret_cast<int16_t*>(stream), frames, first);
    output->heard_.Note(first, first + frames, ReadWallClockUs());
  }

  AudioFillFn fill_ = nullptr;
  void* user_ = nullptr;
  size_t channels_ = 2;
  SDL_AudioDeviceID device_ = 0;
  HeardEstimate heard_{0};
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSdlDummyOutput() { return std::make_unique<SdlDummyOutput>(); }
