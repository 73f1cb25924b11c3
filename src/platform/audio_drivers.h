// Which audio outputs to try, in which order, and the reason of a failed sound start in a
// few words, for the sentence that tells the user what to do.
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

// Before the audio output opens: no reason noted yet.
void BeginAudioDriverProbe();

// "no audio device", "sound server not reachable" or "no audio driver": why the last
// attempt to open the output failed.
void NoteAudioFailureReason(const std::string& reason);
std::string LastAudioFailureReason();
