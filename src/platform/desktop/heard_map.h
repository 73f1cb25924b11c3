// Which music the frames of an output stream hold: the mixer notes each stretch it hands to
// the output, and the frame the sound server says is heard then names the music heard.
//
// Units: frames of the output stream (from its first) and of the music (from its start).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class HeardMap {
 public:
  // `count` frames from `streamFrame` on hold the music from `musicFrame` (advancing), or
  // silence while the music stands at `musicFrame` (paused, ended, nothing playing), of the
  // start or seek numbered `serial`. Stretches are noted in stream order.
  void Note(uint64_t streamFrame, uint64_t count, uint64_t musicFrame, uint32_t serial, bool advancing);
  // The music frame heard when the output plays `streamFrame`: false when that frame holds
  // music of another start or seek than `serial` (or none noted), or, with `advancing`, the
  // silence after the music's end. Stretches before it are forgotten.
  bool Find(uint64_t streamFrame, uint32_t serial, bool advancing, uint64_t& musicFrame);
  void Clear() { spans_.clear(); }

 private:
  struct Span {
    uint64_t streamFrame;
    uint64_t count;
    uint64_t musicFrame;
    uint32_t serial;
    bool advancing;
  };
  std::deque<Span> spans_;
};
