// The soundtrack's synthesiser: oscillators, noise, filters, the instrument voices and
// the two send effects (delay, reverb).
//
// Units: time in samples at SampleRate (44100 Hz) unless a name ends in Seconds; pitch as
// a MIDI note number (69 = A4 = 440 Hz, fractions allowed); levels as linear amplitude,
// 1.0 = full scale; pan from -1 (left) to +1 (right).
// Everything is deterministic: noise comes from a seeded xorshift generator, no clock, no threads.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SampleRate = 44100;

double MidiToHz(double midi);

// xorshift32 noise in -1..1; the same seed gives the same sequence.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float Next();

 private:
  uint32_t state_;
};

// Band-limited oscillator (polyBLEP); phase in cycles 0..1, increment = hz / SampleRate.
class Oscillator {
 public:
  Oscillator() = default;
  explicit Oscillator(double phase) : phase_(phase) {}
  float Saw(double increment);
  float Pulse(double increment, double width);
  float Sine(double increment);

 private:
  void Advance(double increment);
  double phase_ = 0.0;
};

// State-variable filter (trapezoidal integration): stable under fast cutoff changes.
class StateVariableFilter {
 public:
  struct Output {
    float low, band, high;
  };
  void SetCutoff(double hz, double resonanceQ);
  Output Process(float input);

 private:
  float g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
  float ic1_ = 0, ic2_ = 0;
};

enum class Instrument {
  Kick, Snare, ClosedHat, OpenHat, Crash, Tom,  // drums
  Bass, Pad, Pluck, Lead, Bell, Stab,           // pitched
  Riser, Swell, Boom,                           // effects
};

// One note or drum hit of the score.
struct NoteEvent {
  Instrument instrument;
  int64_t start;           // first sample
  int64_t length;          // gate length in samples (the release follows it)
  double pitch = 60;       // MIDI note; drums read it as a tuning offset in semitones
  float velocity = 1;      // amplitude scale
  float pan = 0;
  float brightness = 0.5f; // 0..1, opens the voice's filter
  float attackSeconds = 0; // 0: the instrument's own attack
};

// Stereo mix buses the voices write into; the send buses feed the delay and the reverb.
struct MixBuses {
  explicit MixBuses(int64_t length);
  void Add(int64_t at, float sample, float pan, float delaySend, float reverbSend);
  int64_t Length() const { return static_cast<int64_t>(left.size()); }
  std::vector<float> left, right, delayLeft, delayRight, reverb;
};

// Renders one event into the buses (clipped to their length).
void RenderEvent(const NoteEvent& event, MixBuses& buses);

// Adds the ping-pong delay and the reverb of the send buses to the dry buses.
void ApplySendEffects(MixBuses& buses, double delaySeconds);
