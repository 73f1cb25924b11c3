// The audio drivers SDL may try, ALSA kept quiet while SDL probes them, and the reason of a
// failed sound start in a few words, for the sentence that tells the user what to do.
#pragma once

#include <string>
#include <string_view>

// SDL tries these in order unless the user set SDL_AUDIODRIVER.
constexpr const char* DefaultAudioDrivers = "pulseaudio,pipewire,alsa";
// The variable PulseAudio's client library reads for a stream's queue target, in ms.
constexpr const char* PulseLatencyVariable = "PULSE_LATENCY_MSEC";

// Frames from mixing a buffer to hearing its start. SDL hands a buffer over once the device,
// or the sound server's queue, has room for a whole one, so what is queued ahead of it is the
// queue's length less the room. Most drivers keep a queue of two buffers: one buffer ahead.
// PulseAudio fills its queue to the target in `pulseTargetMs` (the variable above; null or not
// a number: SDL's own target of one buffer, which the server rounds up) and frees room in
// steps of 20 ms (its default request), so the room SDL finds is one buffer and on average
// half a step.
int HeardLatencyFrames(std::string_view driver, int bufferFrames, int rate, const char* pulseTargetMs);

// Before the audio device opens: the driver list, and ALSA's own error lines turned off.
void BeginAudioDriverProbe();
// After it opened or failed: ALSA reports its errors again.
void EndAudioDriverProbe();

// "no audio device", "sound server not reachable" or "no audio driver", from the error text
// SDL left when the device could not open.
std::string AudioFailureReason(std::string_view sdlError);
// The same for the error SDL holds now.
std::string LastAudioFailureReason();
