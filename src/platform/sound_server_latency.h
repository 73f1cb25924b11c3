// How long the sound server takes to play what this process hands it, asked of the server
// itself. PulseAudio (and servers speaking its protocol) splits a client's requested latency
// between its own queue and the device's buffer as the device allows, so the delay from
// handing over a buffer to hearing it differs from machine to machine and with the other
// clients of the device; only the server can say it.
//
// A probe connects to the server beside the audio library's own connection and asks every
// quarter second for this process's playback stream: its queued sound plus the device's
// latency.
//
// Units: microseconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Starts the probe (it connects in the background); false when it cannot be started.
bool StartSoundServerLatencyProbe();
void StopSoundServerLatencyProbe();
// From handing sound to the server (with its queue full, as the mixer leaves it) to hearing
// it; 0 until the server has told.
uint64_t ReadSoundServerLatencyUs();

// The figure made of the server's answers. The queue is full right after the mixer hands
// over a buffer and drains between buffers, so its largest recent length is the one a new
// buffer waits behind; the device's latency varies with its own cycle and counts on average.
// A new stream's first answers come while the device still moves to the latency the stream
// asked for (an idle null sink: from 870 ms down to 30 ms in two seconds): the figure stays
// 0 until two answers in a row agree within SettledUs.
class LatencyFigure {
 public:
  static constexpr uint64_t SettledUs = 20000;
  static constexpr size_t Window = 8;  // answers the figure is made of: two seconds of them

  void Add(uint64_t queuedUs, uint64_t deviceUs);
  uint64_t Us() const { return figureUs_; }

 private:
  struct Answer {
    uint64_t queuedUs;
    uint64_t deviceUs;
  };
  std::array<Answer, Window> answers_{};
  size_t count_ = 0;
  bool settled_ = false;
  uint64_t lastTotalUs_ = 0;  // the answer before, while not settled
  uint64_t figureUs_ = 0;
};
