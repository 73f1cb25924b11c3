// The desktop's audio outputs: which to try, in which order, and the note of why one failed
// (platform/audio_drivers.h reads it back).
#pragma once

#include <string>
#include <vector>

// Tried in this order unless the user names others in SDL_AUDIODRIVER (a comma-separated
// list, as SDL reads it): the PulseAudio protocol (PulseAudio, or PipeWire's service), then
// ALSA's device. "dummy" plays nothing, in real time.
constexpr const char* DefaultAudioDrivers = "pulseaudio,alsa";
constexpr const char* AudioDriverVariable = "SDL_AUDIODRIVER";

// The drivers to try: the variable's list when it is set and not empty, else the default.
std::vector<std::string> AudioDriverList();

// Notes why the last attempt to open the output failed.
void NoteAudioFailureReason(const std::string& reason);
