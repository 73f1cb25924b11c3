// The audio back-end under the sound player: one output device, music streams of which
// one plays at a time, samples, a reverb on the output. The program runs on SDL2_mixer;
// tests give the player a fake one.
//
// Units: positions are bytes of the stream decoded to 16-bit stereo PCM at 44100 Hz
// (176.4 bytes per millisecond); levels are peaks of 0..32768 per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One report of the audio output, for the show's clock (sync/music_follower.h): music from `startMs` to `endMs` was handed to the device
// at `mixedAtUs` and is heard from `heardAtUs` on.
struct HeardMusic {
  double startMs = 0;
  double endMs = 0;
  uint64_t mixedAtUs = 0;
  uint64_t heardAtUs = 0;
};

// 0 is never a valid handle.
using AudioHandle = uint32_t;

constexpr int AudioSampleRate = 44100;
constexpr double AudioBytesPerSecond = AudioSampleRate * 2 /*channels*/ * 2 /*bytes*/;

// The reverb settings of one environment; environment -1 turns the reverb off.
struct ReverbSettings {
  int32_t environment = -1;
  float volume = 0.0f;   // wet level, 0..1
  float decay = -1.0f;   // seconds for the tail to fall by 60 dB
  float damping = -1.0f; // high-frequency decay: 0 fastest, 1 as fast as the lows, up to 2
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // False when the library found at run time is older than the one built against.
  virtual bool VersionOk() = 0;
  // Opens output device `device` (0: the default one) at 44100 Hz, 16-bit.
  virtual bool InitDevice(uint16_t device, bool mono) = 0;
  virtual void Start() = 0;  // resumes the output
  virtual void Stop() = 0;   // pauses everything playing
  virtual void Free() = 0;   // releases every stream and sample and closes the device

  // 0 when the file or the memory block cannot be opened or decoded. Memory stays the caller's.
  virtual AudioHandle CreateStreamFile(const std::string& path) = 0;
  virtual AudioHandle CreateStreamMemory(const void* data, size_t length) = 0;
  virtual bool IsStreamActive(AudioHandle stream) = 0;
  virtual bool PlayStream(AudioHandle stream) = 0;  // from its start, replacing what plays
  virtual void FreeStream(AudioHandle stream) = 0;
  // True once after a stream has played to its end (the flag is set on the audio thread).
  virtual bool TakeStreamEnded() = 0;
  virtual uint32_t StreamPosition(AudioHandle stream) = 0;
  virtual bool SeekStream(AudioHandle stream, uint32_t ms) = 0;
  // Left peak in the low 16 bits, right peak in the high 16 bits.
  virtual uint32_t StreamLevel(AudioHandle stream) = 0;

  virtual AudioHandle LoadSample(const std::string& path) = 0;
  virtual bool IsSampleActive(AudioHandle sample) = 0;
  virtual void StopSample(AudioHandle sample) = 0;
  virtual bool PlaySample(AudioHandle sample) = 0;  // true when it got a channel

  virtual void SetReverb(const ReverbSettings& settings) = 0;

  // The oldest report of a buffer of the playing music mixed since the last call (the
  // music clock's input, sync/clock.h); false when there is none.
  virtual bool TakeMusicReport(HeardMusic& report) = 0;
  // True once the output device or the sound server has gone away for good.
  virtual bool OutputLost() = 0;
};

// The program's back-end (one instance for the whole program): SDL2_mixer on the desktop, the
// page's Web Audio in the browser.
AudioBackend& ProgramAudioBackend();
