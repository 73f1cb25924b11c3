// When the sound this process hands to the sound server is heard, asked of the server
// itself. PulseAudio (and servers speaking its protocol) splits a client's requested latency
// between its own queue and the device's buffer as the device allows, so the delay from
// handing over a buffer to hearing it differs from machine to machine and with the other
// clients of the device; only the server can say it.
//
// A probe connects to the server beside the audio library's own connection and asks every
// quarter second for this process's playback stream: the sound it holds queued and the
// device's latency. At the server's answer, everything handed over so far is heard after
// those two; the mixer knows which music that was, and so when music position 0 is heard.
//
// Units: microseconds of ReadWallClockUs; music positions and origins in milliseconds.
#pragma once

#include <cstdint>

// One answer of the server about this process's playback stream.
struct ServerAnswer {
  uint64_t askedUs = 0;       // the question went out
  uint64_t answeredUs = 0;    // the answer came in
  uint64_t heardAfterUs = 0;  // queued plus device latency: all handed over is heard this long after
};

// Starts the probe (it connects in the background); false when it cannot be started.
bool StartSoundServerLatencyProbe();
void StopSoundServerLatencyProbe();
// The newest answer not taken yet; false when there is none (or the probe is writing it).
bool TakeSoundServerAnswer(ServerAnswer& answer);

// When music position 0 is heard (the origin, wall milliseconds), from the server's answers
// and the buffers the mixer handed over. An answer counts when the last buffer handed over
// before its question was music and none followed until the answer came: the end of that
// buffer is taken to be heard heardAfterUs after the answer came in. The server's queue
// figure hardly drains between buffers, so the answers of a second spread over about a
// buffer with the phase of the question; the clock keeps the earliest origin, which matched
// the recorded sound of a 400 ms stream within about 25 ms (a 600 ms one: 100 ms early).
//
// A new stream's first answers come while the device still moves to the latency the stream
// asked for (an idle null sink: from 870 ms down to 30 ms in two seconds): the origin stays
// unknown until two answers in a row agree within SettledMs. A seek (a new serial) or a
// buffer of silence (a pause) makes it unknown until the next answer counts.
class ServerOrigin {
 public:
  static constexpr double SettledMs = 20.0;
  // A buffer reaches the server within this after the mixer has made it.
  static constexpr uint64_t HandOverUs = 5000;
  // An answer slower than this (a busy machine) says too little of when the server looked.
  static constexpr uint64_t MaxRoundTripUs = 30000;

  // Call for every buffer, before noting it, with the answers that came since the last.
  void NoteAnswer(const ServerAnswer& answer);
  // A buffer mixed at mixedAtUs: music ending at musicEndMs of the given start or seek, or
  // not music (silence of a pause, no music playing).
  void NoteBuffer(uint64_t mixedAtUs, bool music, double musicEndMs, uint32_t serial);
  bool OriginMs(uint32_t serial, double& originMs) const;

 private:
  struct Buffer {
    uint64_t mixedAtUs = 0;
    bool music = false;
    double musicEndMs = 0;
    uint32_t serial = 0;
  };
  Buffer last_;  // not music until a buffer is noted
  bool settled_ = false;
  bool haveCandidate_ = false;
  double candidateMs_ = 0;  // the answer before, while not settled
  bool known_ = false;
  double originMs_ = 0;
  uint32_t originSerial_ = 0;
};
