// The output stream under the desktop's audio back-end: the sound server's stream or the
// device, pulling interleaved 16-bit frames from the mixer on its own thread, and telling
// which frame of the stream is heard now, from the server's or the device's own timing.
//
// Units: frames (one sample for each channel) counted from the stream's first frame; times
// in microseconds of ReadWallClockUs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Called on the output's thread: fill `frames` frames at `out` (the stream's frames from
// `firstFrame` on). It must not wait for the main thread for long.
using AudioFillFn = void (*)(void* user, int16_t* out, size_t frames, uint64_t firstFrame);

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens the stream and starts pulling; on failure, `reason` says why in a few words
  // ("no audio device", "sound server not reachable").
  virtual bool Open(int channels, int rate, AudioFillFn fill, void* user, std::string& reason) = 0;
  // Stops pulling and closes; the fill function is not called after it returns.
  virtual void Close() = 0;
  // Paused, the stream stands still: what is queued is heard after the pause.
  virtual void SetPaused(bool paused) = 0;
  // The frame being heard at `atUs` (now); false while the output cannot tell yet.
  virtual bool HeardFrame(uint64_t& frame, uint64_t& atUs) = 0;
  // True once the server or the device has gone away for good.
  virtual bool Lost() = 0;
};

// The frame heard, from what an output notes after each write: between two notes the device
// plays on in real time (not while paused), never past what was written. Not thread-safe.
class HeardEstimate {
 public:
  explicit HeardEstimate(int rate) : rate_(rate) {}
  void Note(uint64_t heardFrame, uint64_t writtenFrames, uint64_t atUs);
  void SetPaused(bool paused, uint64_t nowUs);
  bool Estimate(uint64_t nowUs, uint64_t& frame) const;
  uint64_t Written() const { return written_; }

 private:
  int rate_;
  bool known_ = false;
  bool paused_ = false;
  uint64_t heardFrame_ = 0;
  uint64_t heardAtUs_ = 0;
  uint64_t written_ = 0;
};

// The outputs by driver name: "pulseaudio" (the PulseAudio protocol, which PipeWire also
// serves), "alsa" (the device, where no server runs), "dummy" (SDL's dummy audio driver: no
// sound, in about real time, for tests). Null for an unknown name.
std::unique_ptr<AudioOutput> MakeAudioOutput(const std::string& driver);
