// SDL stops at the first driver that starts; ALSA starts without a card and then fails to
// open, printing its configuration errors on the way. Those lines say nothing to a viewer,
// so ALSA's error handler is silenced while SDL probes; SDL's own error text still tells
// which step failed.
#include "platform/audio_drivers.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct ReasonRule {
  std::string_view sdlText;  // part of SDL's error message
  const char* reason;
};

// The first rule whose text occurs wins; anything else is a device that did not open.
constexpr ReasonRule ReasonRules[] = {
    {"connection to PulseAudio", "sound server not reachable"},
    {"not available", "no audio driver"},
    {"Failed loading", "no audio driver"},
    {"No available audio device", "no audio driver"},
};
constexpr const char* DeviceReason = "no audio device";
constexpr std::string_view PulseAudioDriver = "pulseaudio";
constexpr int MsPerSecond = 1000;
constexpr int PulseRequestStepMs = 20;  // the server's default minimum request

}  // namespace

void BeginAudioDriverProbe() {
  // Default priority: an SDL_AUDIODRIVER set in the environment wins over this list.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, DefaultAudioDrivers, SDL_HINT_DEFAULT);
  snd_lib_error_set_handler(&IgnoreAlsaError);
}

void EndAudioDriverProbe() { snd_lib_error_set_handler(nullptr); }

std::string AudioFailureReason(std::string_view sdlError) {
  for (const ReasonRule& rule : ReasonRules) {
    if (sdlError.find(rule.sdlText) != std::string_view::npos) return rule.reason;
  }
  return DeviceReason;
}

std::string LastAudioFailureReason() { return AudioFailureReason(SDL_GetError()); }

int HeardLatencyFrames(std::string_view driver, int bufferFrames, int rate, const char* pulseTargetMs) {
  if (driver != PulseAudioDriver || !pulseTargetMs) return bufferFrames;
  int targetMs = 0;
  const char* end = pulseTargetMs + std::strlen(pulseTargetMs);
  const auto [rest, error] = std::from_chars(pulseTargetMs, end, targetMs);
  if (error != std::errc() || rest != end || targetMs <= 0 || targetMs > INT32_MAX / rate) return bufferFrames;
  const int roomFrames = bufferFrames + PulseRequestStepMs * rate / MsPerSecond / 2;
  return std::max(bufferFrames, targetMs * rate / MsPerSecond - roomFrames);
}
