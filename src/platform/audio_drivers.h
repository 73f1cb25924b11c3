// The audio drivers SDL may try, ALSA kept quiet while SDL probes them, and the reason of a
// failed sound start in a few words, for the sentence that tells the user what to do.
#pragma once

#include <string>
#include <string_view>

// SDL tries these in order unless the user set SDL_AUDIODRIVER.
constexpr const char* DefaultAudioDrivers = "pulseaudio,pipewire,alsa";

// Before the audio device opens: the driver list, and ALSA's own error lines turned off.
void BeginAudioDriverProbe();
// After it opened or failed: ALSA reports its errors again.
void EndAudioDriverProbe();

// "no audio device", "sound server not reachable" or "no audio driver", from the error text
// SDL left when the device could not open.
std::string AudioFailureReason(std::string_view sdlError);
// The same for the error SDL holds now.
std::string LastAudioFailureReason();
