// The sound player: a list of up to 32 streams of which one plays at a time, a play mode
// that decides what follows the end of a stream, the playback position, and a bank of up
// to 128 samples. It runs over an AudioBackend (SDL2_mixer in the program, a fake one in
// tests). The end of a stream is only noted by the back-end's callback; SoundUpdate, run
// by the main loop once per frame, performs the restart, so the music restarts within a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sync/clock.h"

class AudioBackend;

constexpr int32_t SoundInitOk = 0;
constexpr int32_t SoundInitWrongVersion = 1;
constexpr int32_t SoundInitNoDevice = 2;

// Uses `backend` from now on (tests); null, the default, is the program's back-end.
// Everything registered with the previous back-end is forgotten.
void SetAudioBackend(AudioBackend* backend);

// Empties the entries of the stream list and the sample bank (the next index of each and the
// play mode stay as they were) and opens the device (mono, 44100 Hz, 16-bit).
int32_t SoundInit(uint16_t device);   // 0, or 1 (library too old) / 2 (no device): SoundDisabled then set
// Marks the player disabled without touching any device (offline modes).
void DisableSound();
bool SoundDisabled();

// The index of the new entry; -1 when the player is disabled or the list holds 32 streams.
// Files are opened when played; memory blocks stay the caller's and must outlive the stream.
int32_t AddStreamFile(const std::string& name);
int32_t AddStreamMemory(const void* data, size_t length);
const void* StreamName(int32_t index);
void ClearStreamList();
bool PlayStream(int32_t index);     // true once the stream was created
// Moves the playing stream to `ms` from its start (--from, the player's jumps); false
// when it cannot. Works while paused too.
bool SeekCurrentStream(uint32_t ms);
// Pauses and resumes everything playing (the player's pause); the position stays.
void PauseSound();
void ResumeSound();
void SetPlayMode(int32_t mode);       // 0 nothing, 1 repeat, 2 another stream at random
void SoundUpdate();                   // the deferred end-of-stream action, once per frame
uint32_t MusicPosition();             // byte offset in the decoded 16-bit stereo 44100 Hz PCM
// The music clock's poll (sync/clock.h): reports of the playing music as the output
// takes it; Lost once the output is gone (said once on standard error) or once the music
// has ended or restarted, so that it no longer tells the timeline.
MusicOutputState PollMusicOutput(HeardMusic& report);
// Waits (at most about a second) until the music heard has reached `ms`, so that the end of
// the show does not cut off what is still on its way to the listener.
void WaitUntilMusicHeard(uint32_t ms);
uint32_t MusicLevel();                // left level in the low word, right in the high word
// Both are 0 while no stream has been created.
void SoundFree();                     // stops and closes the device, releasing streams and samples

// The index of the new entry (whose handle is empty when the file could not be loaded);
// -1 when the player is disabled or the bank holds 128 samples.
int32_t LoadSample(const std::string& file);
void LoadSampleDirectory(const std::string& directory);  // "*.wav", sorted by name
bool PlaySample(int32_t index);
bool PlaySampleByName(const std::string& name);
// 0..25: the reverb of that standard environment on the output; anything else turns it off.
void SetEaxPreset(int16_t preset);
