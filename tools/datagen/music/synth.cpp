/*
 * Turns note events into samples summed into stereo mix buses, then folds the delay and reverb
 * sends back into the dry channels. RenderEvent picks a voice by instrument; the voice sets up its
 * own oscillators, noise and filter, computes one sample at a time and passes it to a VoiceWriter,
 * which pans it and feeds the dry and send buses. No state carries over from one note to the next,
 * so notes meet only as sums in the buses. ApplySendEffects reads the finished send buses, so it
 * has to run once, after the last RenderEvent. Voices, echoes and reverb tails are all cut off
 * where the buses end.
 */
#include "music/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr double MinRampSeconds = 0.002;   // shortest attack or release: no clicks
// Each cutoff change costs a tan() and a division, so swept voices refresh it every 8 samples,
// about 0.18 ms. The loops test i % 8 == 0, which also holds at i = 0, so the filter has its
// coefficients before the first sample.
constexpr int FilterUpdateStep = 8;        // samples between cutoff recomputations

int64_t Samples(double seconds) { return static_cast<int64_t>(std::llround(seconds * SampleRate)); }
double Seconds(int64_t samples) { return static_cast<double>(samples) / SampleRate; }

// Attack, decay to a sustain level while the gate is open, then a release to exactly zero.
struct Envelope {
  // Attack, decay and release are in seconds, sustain is a level. Decay is a time constant rather
  // than a duration, and is divided by, so it must not be zero.
  double attack, decay, sustain, release;

  // Level at t seconds after the note starts; gate is the time at which the release begins.
  float At(double t, double gate) const {
    const double a = std::max(attack, MinRampSeconds);
    // Linear rise to 1, then an exponential fall towards sustain. Both branches give 1 at time ==
    // a, so the curve has no jump.
    auto held = [&](double time) {
      if (time < a) return time / a;
      return sustain + (1.0 - sustain) * std::exp(-(time - a) / decay);
    };
    if (t < gate) return static_cast<float>(held(t));
    const double r = std::max(release, MinRampSeconds);
    const double left = 1.0 - (t - gate) / r;
    // The release starts from the level held at the gate, so a note shorter than its attack fades
    // from wherever it had got to. Squaring makes the fall steep at first: halfway through, left
    // is 0.5 and the level is a quarter of held(gate).
    return left <= 0 ? 0.0f : static_cast<float>(held(gate) * left * left);
  }
  // Uses the same minimum as At, so a span built from it lasts until the release has reached zero.
  double Tail() const { return std::max(release, MinRampSeconds); }
};

// Gate length (seconds) and total length (samples, gate plus release) of an enveloped note.
struct NoteSpan {
  double gate;
  int64_t samples;
};
// A 44100-sample bass note with a 0.04 s release gets gate = 1.0 and samples = 44100 + 1764 =
// 45864.
NoteSpan SpanOf(const NoteEvent& e, const Envelope& env) { return {Seconds(e.length), e.length + Samples(env.Tail())}; }

// Writes one voice into the buses with a fixed pan and send levels.
class VoiceWriter {
 public:
  VoiceWriter(MixBuses& buses, int64_t start, float pan, float gain, float delaySend, float reverbSend)
      : buses_(buses), start_(start), delaySend_(delaySend), reverbSend_(reverbSend) {
    // Constant-power pan: -1..1 becomes an angle of 0..pi/2. The sqrt2 makes the centre exactly
    // gain on both sides, while a hard-panned voice gets 1.41 * gain on one side and nothing on
    // the other. The clamp matters to RenderLead, whose pan offsets can pass 1.
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
    left_ = static_cast<float>(std::cos(angle) * std::numbers::sqrt2 * gain);
    right_ = static_cast<float>(std::sin(angle) * std::numbers::sqrt2 * gain);
  }
  // Number of samples of this voice that fall inside the buses.
  int64_t Room(int64_t wanted) const { return std::clamp<int64_t>(buses_.Length() - start_, 0, wanted); }
  // Does no bounds check: i must stay below Room(), and start_ must not be negative, which
  // RenderEvent ensures before it calls a voice.
  void Write(int64_t i, float sample) {
    const int64_t at = start_ + i;
    const float l = sample * left_, r = sample * right_;
    // The buses accumulate, so overlapping voices add up and their order does not matter beyond
    // float rounding.
    buses_.left[at] += l;
    buses_.right[at] += r;
    // The sends are taken after gain and pan, so echoes start on the side where the voice sits;
    // the reverb gets a mono average.
    buses_.delayLeft[at] += l * delaySend_;
    buses_.delayRight[at] += r * delaySend_;
    buses_.reverb[at] += (l + r) * 0.5f * reverbSend_;
  }

 private:
  MixBuses& buses_;
  int64_t start_;
  float left_ = 0, right_ = 0, delaySend_, reverbSend_;
};

// Fades the last few milliseconds of a fixed-length voice so it ends at zero.
float EndFade(int64_t i, int64_t count) {
  // The ramp is 176 samples. Callers pass the full length of the voice, not the length clipped by
  // Room(), so a voice cut by the end of the buses is not faded there.
  const int64_t ramp = Samples(MinRampSeconds * 2);
  const int64_t left = count - i;
  return left >= ramp ? 1.0f : static_cast<float>(left) / static_cast<float>(ramp);
}

// Fades in over 22 samples (0.5 ms), starting from exactly zero, for voices whose noise would
// otherwise begin with a jump.
float StartRamp(int64_t i) {
  const int64_t ramp = Samples(0.0005);
  return i >= ramp ? 1.0f : static_cast<float>(i) / static_cast<float>(ramp);
}

// Derives the noise seed from the event alone, so a note sounds the same on every run and in any
// rendering order, while hits at different times get different noise. Changing this formula
// changes every voice that uses noise or random phases.
uint32_t SeedFor(const NoteEvent& e) {
  return static_cast<uint32_t>(e.start * 2654435761u) ^ static_cast<uint32_t>(e.instrument) * 40503u ^
         static_cast<uint32_t>(e.pitch * 97.0);
}

// Six detuned square waves: the metallic body of hats and cymbals.
class Metal {
 public:
  float Next() {
    // The frequencies are not multiples of a common audible fundamental, so the sum clangs instead
    // of sounding like a note.
    static constexpr std::array<double, 6> PartialHz = {349.0, 517.5, 628.3, 888.6, 918.0, 1360.0};
    float sum = 0;
    for (size_t i = 0; i < PartialHz.size(); ++i) sum += osc_[i].Pulse(PartialHz[i] / SampleRate, 0.5);
    return sum / 6.0f;
  }

 private:
  std::array<Oscillator, 6> osc_{};
};

// Ignores e.length, as do the snare, cymbals, tom and boom: a drum rings for its own fixed time.
void RenderKick(const NoteEvent& e, MixBuses& buses) {
  const int64_t n = Samples(0.5);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.0f, 0.04f);
  NoiseSource noise(SeedFor(e));
  // Here pitch is an offset in semitones from 47 Hz: 0 leaves the tuning alone, 12 doubles it.
  const double base = 47.0 * std::pow(2.0, e.pitch / 12.0);
  double phase = 0;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    // The pitch drops from base + 130 Hz (177 Hz at pitch 0) to base with a 30 ms time constant.
    const double hz = base + 130.0 * std::exp(-t / 0.03);
    // Phase is accumulated step by step because the frequency moves; computing sin(TwoPi * hz * t)
    // directly would give the wrong pitch during the sweep.
    phase += hz / SampleRate;
    const double body = std::sin(TwoPi * phase) * std::exp(-t / 0.3);
    const double click = noise.Next() * 0.25 * std::exp(-t / 0.0015);
    // Only the body goes through tanh, which thickens it and holds it below 1; the click is added
    // afterwards. There is no StartRamp, so the click keeps its hard edge. At 0.5 s the body has
    // decayed only to about 0.19, hence the EndFade.
    out.Write(i, static_cast<float>(std::tanh(1.6 * body) + click) * EndFade(i, n));
  }
}

void RenderSnare(const NoteEvent& e, MixBuses& buses) {
  const int64_t n = Samples(0.4);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.0f, 0.22f);
  NoiseSource noise(SeedFor(e));
  StateVariableFilter filter;
  filter.SetCutoff(1800.0 + 1200.0 * e.brightness, 0.7);
  Oscillator low, high;
  // Tunes the two sine tones only; the rattle's colour comes from brightness through the filter
  // cutoff.
  const double tune = std::pow(2.0, e.pitch / 12.0);
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    const double tone = (low.Sine(185.0 * tune / SampleRate) * 0.6 + high.Sine(330.0 * tune / SampleRate) * 0.4) *
                        std::exp(-t / 0.05);
    const double rattle = filter.Process(noise.Next()).high * std::exp(-t / 0.13);
    out.Write(i, static_cast<float>(0.55 * tone + 0.9 * rattle) * StartRamp(i) * EndFade(i, n));
  }
}

// Closed and open hats and the crash share one voice: noise and metal through a high-pass.
void RenderCymbal(const NoteEvent& e, MixBuses& buses, double decaySeconds, double cutoffHz, float gain,
                  float reverbSend) {
  // Four time constants bring the decay down to about 0.018 before EndFade removes the rest. A
  // closed hat (0.035 s) lasts 0.14 s.
  const int64_t n = Samples(decaySeconds * 4.0);
  VoiceWriter out(buses, e.start, e.pan, e.velocity * gain, 0.0f, reverbSend);
  NoiseSource noise(SeedFor(e));
  Metal metal;
  StateVariableFilter filter;
  filter.SetCutoff(cutoffHz, 0.9);
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    const float source = 0.65f * noise.Next() + 0.5f * metal.Next();
    out.Write(i, filter.Process(source).high * static_cast<float>(std::exp(-t / decaySeconds)) * StartRamp(i) *
                     EndFade(i, n));
  }
}

void RenderTom(const NoteEvent& e, MixBuses& buses) {
  const int64_t n = Samples(0.6);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.0f, 0.2f);
  // Pitch is an absolute MIDI note here, unlike the semitone offset used by the kick and the
  // snare.
  const double base = MidiToHz(e.pitch);
  double phase = 0;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    // Starts at 1.5 times the base frequency and settles to it with a 60 ms time constant.
    phase += base * (1.0 + 0.5 * std::exp(-t / 0.06)) / SampleRate;
    out.Write(i, static_cast<float>(std::sin(TwoPi * phase) * std::exp(-t / 0.22)) * EndFade(i, n));
  }
}

void RenderBass(const NoteEvent& e, MixBuses& buses) {
  const Envelope env{0.003, 0.25, 0.75, 0.04};
  const auto [gate, n] = SpanOf(e, env);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.0f, 0.02f);
  const double inc = MidiToHz(e.pitch) / SampleRate;
  Oscillator saw, sub;
  StateVariableFilter filter;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    if (i % FilterUpdateStep == 0)
      filter.SetCutoff(150.0 + e.brightness * (400.0 + 2200.0 * std::exp(-t / 0.1)), 1.3);
    const float raw = saw.Saw(inc) * 0.7f + sub.Sine(inc) * 0.6f;
    // The saturation comes before the envelope, so its drive, and with it the tone, does not
    // change as the note fades.
    const float shaped = static_cast<float>(std::tanh(1.4 * filter.Process(raw).low));
    out.Write(i, shaped * env.At(t, gate));
  }
}

// Three detuned saws spread across the stereo field, with a slowly breathing filter.
void RenderPad(const NoteEvent& e, MixBuses& buses) {
  // With sustain at 1 the decay value has no effect: the pad rises and holds until the gate
  // closes.
  const Envelope env{e.attackSeconds > 0 ? e.attackSeconds : 0.35, 1.0, 1.0, 0.7};
  const auto [gate, n] = SpanOf(e, env);
  NoiseSource noise(SeedFor(e));
  static constexpr std::array<double, 3> DetuneCents = {-10.0, 0.0, 10.0};
  static constexpr std::array<float, 3> Pan = {-0.7f, 0.0f, 0.7f};
  for (size_t v = 0; v < DetuneCents.size(); ++v) {
    VoiceWriter out(buses, e.start, std::clamp(e.pan + Pan[v], -1.0f, 1.0f), e.velocity / 3.0f, 0.05f, 0.4f);
    // Maps noise from -1..1 to a start phase of 0..1. Random phases keep the three saws from
    // starting in step. The generator is shared by the layers, so adding or reordering draws
    // changes the sound of all later ones.
    Oscillator osc(0.5 + 0.5 * noise.Next());
    StateVariableFilter filter;
    const double inc = MidiToHz(e.pitch + DetuneCents[v] / 100.0) / SampleRate;
    const double lfoPhase = 0.5 + 0.5 * noise.Next();
    for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
      const double t = Seconds(i);
      if (i % FilterUpdateStep == 0) {
        // The filter sways by 20 % at 0.15 Hz, one cycle in about 6.7 s. At brightness 0.5 the
        // centre is 250 + 800 = 1050 Hz, so the cutoff moves between 840 and 1260 Hz.
        const double breath = 1.0 + 0.2 * std::sin(TwoPi * (0.15 * t + lfoPhase));
        filter.SetCutoff((250.0 + 3200.0 * e.brightness * e.brightness) * breath, 0.8);
      }
      out.Write(i, filter.Process(osc.Saw(inc)).low * env.At(t, gate));
    }
  }
}

void RenderPluck(const NoteEvent& e, MixBuses& buses) {
  const Envelope env{0.002, 0.22, 0.0, 0.05};
  const auto [gate, n] = SpanOf(e, env);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.3f, 0.25f);
  const double inc = MidiToHz(e.pitch) / SampleRate;
  // Both oscillators share one increment, so the pulse stays a quarter cycle away from the saw for
  // the whole note.
  Oscillator saw, pulse(0.25);
  StateVariableFilter filter;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    if (i % FilterUpdateStep == 0) filter.SetCutoff(300.0 + 6000.0 * e.brightness * std::exp(-t / 0.08), 1.6);
    const float raw = saw.Saw(inc) * 0.6f + pulse.Pulse(inc, 0.3) * 0.4f;
    out.Write(i, filter.Process(raw).low * env.At(t, gate));
  }
}

// Two detuned saws and a sub-octave pulse, with delayed vibrato: the singing lead.
void RenderLead(const NoteEvent& e, MixBuses& buses) {
  const Envelope env{e.attackSeconds > 0 ? e.attackSeconds : 0.01, 0.35, 0.8, 0.12};
  const auto [gate, n] = SpanOf(e, env);
  static constexpr std::array<double, 2> DetuneCents = {-7.0, 7.0};
  static constexpr std::array<float, 2> Pan = {-0.3f, 0.3f};
  NoiseSource noise(SeedFor(e));
  for (size_t v = 0; v < DetuneCents.size(); ++v) {
    VoiceWriter out(buses, e.start, e.pan + Pan[v], e.velocity * 0.5f, 0.28f, 0.25f);
    Oscillator saw(0.5 + 0.5 * noise.Next()), sub(0.5 + 0.5 * noise.Next());
    StateVariableFilter filter;
    double inc = 0;
    for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
      const double t = Seconds(i);
      if (i % FilterUpdateStep == 0) {
        // No vibrato for the first 0.25 s, then it grows to 0.13 semitones at 0.55 s; at 0.4 s the
        // depth is 0.065. Short notes therefore stay straight.
        const double depth = 0.13 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        const double vibrato = depth * std::sin(TwoPi * 5.5 * t);
        // Vibrato is added in semitones before the conversion to Hz, so it is equally wide at
        // every pitch. The increment is then held until the next filter update.
        inc = MidiToHz(e.pitch + DetuneCents[v] / 100.0 + vibrato) / SampleRate;
        filter.SetCutoff(700.0 + 3800.0 * e.brightness * (0.6 + 0.4 * std::exp(-t / 0.2)), 1.1);
      }
      const float raw = saw.Saw(inc) + 0.3f * sub.Pulse(inc * 0.5, 0.5);
      out.Write(i, filter.Process(raw).low * env.At(t, gate));
    }
  }
}

// Two-operator FM bell for the sparkling figures.
void RenderBell(const NoteEvent& e, MixBuses& buses) {
  const Envelope env{0.001, 0.8, 0.0, 0.08};
  const auto [gate, n] = SpanOf(e, env);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.35f, 0.4f);
  const double hz = MidiToHz(e.pitch);
  Oscillator carrier, modulator;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    const double index = 2.2 * e.brightness * std::exp(-t / 0.25);
    // The modulator runs at 3.5 times the carrier, a ratio that is not whole and so gives
    // bell-like partials. The index decays faster than the envelope, leaving a purer tone at the
    // end.
    const double mod = modulator.Sine(3.5 * hz / SampleRate) * index;
    // At brightness 1 the factor can dip to about -0.1. Running backwards is fine here: Sine has
    // no step correction and Advance wraps negative phases too.
    out.Write(i, carrier.Sine((hz * (1.0 + mod * 0.5)) / SampleRate) * env.At(t, gate));
  }
}

// A bright chord hit: five detuned saws whose filter closes quickly.
void RenderStab(const NoteEvent& e, MixBuses& buses) {
  const Envelope env{0.003, 0.4, 0.0, 0.3};
  const auto [gate, n] = SpanOf(e, env);
  static constexpr std::array<double, 5> DetuneCents = {-14.0, -6.0, 0.0, 6.0, 14.0};
  static constexpr std::array<float, 5> Pan = {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f};
  NoiseSource noise(SeedFor(e));
  for (size_t v = 0; v < DetuneCents.size(); ++v) {
    VoiceWriter out(buses, e.start, Pan[v], e.velocity / 3.0f, 0.2f, 0.5f);
    // Random start phases keep the five saws from lining up into one large spike at the onset.
    Oscillator saw(0.5 + 0.5 * noise.Next());
    StateVariableFilter filter;
    const double inc = MidiToHz(e.pitch + DetuneCents[v] / 100.0) / SampleRate;
    for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
      const double t = Seconds(i);
      if (i % FilterUpdateStep == 0) filter.SetCutoff(400.0 + 7000.0 * e.brightness * std::exp(-t / 0.18), 1.0);
      out.Write(i, filter.Process(saw.Saw(inc)).low * env.At(t, gate));
    }
  }
}

// Noise through a band-pass that sweeps up while it grows: the classic build-up riser.
void RenderRiser(const NoteEvent& e, MixBuses& buses) {
  const double duration = Seconds(e.length);
  // The voice ends with its gate and has no release. A zero length never enters the loop, so the
  // division by duration is not reached.
  const int64_t n = e.length;
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.15f, 0.45f);
  NoiseSource noise(SeedFor(e));
  StateVariableFilter filter;
  const double fromHz = MidiToHz(e.pitch), octaves = 1.0 + 6.0 * e.brightness;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double x = Seconds(i) / duration;
    // Exponential sweep, an equal number of octaves per unit of time: pitch 60 and brightness 0.5
    // climb 4 octaves, from about 262 Hz to 4186 Hz.
    if (i % FilterUpdateStep == 0) filter.SetCutoff(fromHz * std::pow(2.0, octaves * x), 2.5);
    out.Write(i, filter.Process(noise.Next()).band * static_cast<float>(x * x) * EndFade(i, n));
  }
}

// A reversed cymbal: high noise growing into the next downbeat and cut there.
void RenderSwell(const NoteEvent& e, MixBuses& buses) {
  const double duration = Seconds(e.length);
  const int64_t n = e.length;
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.0f, 0.3f);
  NoiseSource noise(SeedFor(e));
  Metal metal;
  StateVariableFilter filter;
  filter.SetCutoff(4000.0, 0.8);
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double x = Seconds(i) / duration;
    const float source = 0.7f * noise.Next() + 0.4f * metal.Next();
    // Cubic growth keeps most of the swell quiet: halfway through it is at one eighth of its final
    // level.
    out.Write(i, filter.Process(source).high * static_cast<float>(x * x * x) * EndFade(i, n));
  }
}

// A deep falling sine with a rumble: the impact under a hit.
void RenderBoom(const NoteEvent& e, MixBuses& buses) {
  const int64_t n = Samples(3.0);
  VoiceWriter out(buses, e.start, e.pan, e.velocity, 0.0f, 0.3f);
  NoiseSource noise(SeedFor(e));
  StateVariableFilter rumble;
  rumble.SetCutoff(180.0, 0.7);
  double phase = 0;
  for (int64_t i = 0, m = out.Room(n); i < m; ++i) {
    const double t = Seconds(i);
    // Falls from 92 Hz to 32 Hz with a 0.2 s time constant; phase is accumulated for the same
    // reason as in RenderKick.
    phase += (32.0 + 60.0 * std::exp(-t / 0.2)) / SampleRate;
    const double body = std::sin(TwoPi * phase) * std::exp(-t / 1.0);
    const double noiseBody = rumble.Process(noise.Next()).low * std::exp(-t / 0.5) * 0.8;
    out.Write(i, static_cast<float>(body + noiseBody) * StartRamp(i) * EndFade(i, n));
  }
}

}  // namespace

double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// The state is never zero, because the constructor replaces a zero seed and xorshift maps nonzero
// to nonzero; from zero it would stay there. The scaling is done in double since a float cannot
// hold all 32 bits.
float NoiseSource::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(static_cast<double>(state_) / 2147483648.0 - 1.0);
}

namespace {
// The polyBLEP residual that removes the aliasing of a step at phase 0.
double Blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

// Subtracting the floor wraps any increment, negative ones too: 0.2 - 0.5 = -0.3 becomes 0.7.
void Oscillator::Advance(double increment) {
  phase_ += increment;
  phase_ -= std::floor(phase_);
}

float Oscillator::Saw(double increment) {
  // With an increment of 0.01, phase 0.995 gives 0.99 - 0.25 = 0.74 and phase 0.005 gives -0.99 +
  // 0.25 = -0.74, so the jump is softened evenly on both sides.
  const double value = 2.0 * phase_ - 1.0 - Blep(phase_, increment);
  Advance(increment);
  return static_cast<float>(value);
}

float Oscillator::Pulse(double increment, double width) {
  double shifted = phase_ + width;
  shifted -= std::floor(shifted);
  // The difference of two saws offset by width: the slopes cancel and two steps remain. The levels
  // are -2 * width and 2 - 2 * width, so the mean is zero for any width; 0.3 gives -0.6 and 1.4,
  // 0.5 gives -1 and 1.
  const double value = (2.0 * phase_ - Blep(phase_, increment)) - (2.0 * shifted - Blep(shifted, increment));
  Advance(increment);
  return static_cast<float>(value);
}

float Oscillator::Sine(double increment) {
  const double value = std::sin(TwoPi * phase_);
  Advance(increment);
  return static_cast<float>(value);
}

void StateVariableFilter::SetCutoff(double hz, double resonanceQ) {
  // Kept below half the sample rate (at most 19845 Hz), where the tan() below would shoot up
  // towards infinity. Risers with high pitch and brightness rely on this.
  const double limited = std::clamp(hz, 10.0, SampleRate * 0.45);
  // Only coefficients change here; the memories ic1_ and ic2_ are left alone, which lets a voice
  // move the cutoff in mid-note without a click.
  g_ = static_cast<float>(std::tan(std::numbers::pi * limited / SampleRate));
  k_ = static_cast<float>(1.0 / resonanceQ);
  a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

StateVariableFilter::Output StateVariableFilter::Process(float input) {
  // Solves the feedback loop for the current sample: v1 is the band output and v2 the low one.
  // Both need the old memories, so ic1_ and ic2_ may be updated only afterwards.
  const float v3 = input - ic2_;
  const float v1 = a1_ * ic1_ + a2_ * v3;
  const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0f * v1 - ic1_;
  ic2_ = 2.0f * v2 - ic2_;
  // Listed in the order of Output: low, band, high. The high output is what remains of the input
  // after the other two.
  return {v2, v1, input - k_ * v1 - v2};
}

MixBuses::MixBuses(int64_t length)
    : left(length), right(length), delayLeft(length), delayRight(length), reverb(length) {}

void RenderEvent(const NoteEvent& e, MixBuses& buses) {
  // An event that starts before the buses is dropped whole, not trimmed; one that runs past their
  // end is shortened by Room().
  if (e.start < 0 || e.start >= buses.Length()) return;
  switch (e.instrument) {
    case Instrument::Kick: return RenderKick(e, buses);
    case Instrument::Snare: return RenderSnare(e, buses);
    case Instrument::ClosedHat: return RenderCymbal(e, buses, 0.035, 7500.0, 0.45f, 0.05f);
    case Instrument::OpenHat: return RenderCymbal(e, buses, 0.18, 7000.0, 0.4f, 0.08f);
    // For the crash, brightness sets the decay time, 0.3 to 1.3 s over 0..1, instead of the
    // filter.
    case Instrument::Crash: return RenderCymbal(e, buses, 0.3 + 1.0 * e.brightness, 4500.0, 0.5f, 0.12f);
    case Instrument::Tom: return RenderTom(e, buses);
    case Instrument::Bass: return RenderBass(e, buses);
    case Instrument::Pad: return RenderPad(e, buses);
    case Instrument::Pluck: return RenderPluck(e, buses);
    case Instrument::Lead: return RenderLead(e, buses);
    case Instrument::Bell: return RenderBell(e, buses);
    case Instrument::Stab: return RenderStab(e, buses);
    case Instrument::Riser: return RenderRiser(e, buses);
    case Instrument::Swell: return RenderSwell(e, buses);
    case Instrument::Boom: return RenderBoom(e, buses);
  }
}

namespace {

// Damped feedback comb of the reverb.
class Comb {
 public:
  explicit Comb(int size) : buffer_(size) {}
  // Reads the oldest sample, then overwrites its slot. The low-pass in store_ makes high
  // frequencies die faster with each pass: with feedback 0.86 and damp 0.3, an impulse of 1 comes
  // back as 1, then about 0.60 one round later.
  float Process(float input, float feedback, float damp) {
    const float output = buffer_[index_];
    store_ = output * (1.0f - damp) + store_ * damp;
    buffer_[index_] = input + store_ * feedback;
    if (++index_ == buffer_.size()) index_ = 0;
    return output;
  }

 private:
  std::vector<float> buffer_;
  size_t index_ = 0;
  float store_ = 0;
};

class Allpass {
 public:
  explicit Allpass(int size) : buffer_(size) {}
  // Thickens the echoes: an impulse gives -1 at once, +1 after the line's length, then half as
  // much on each further round.
  float Process(float input) {
    const float delayed = buffer_[index_];
    buffer_[index_] = input + delayed * 0.5f;
    if (++index_ == buffer_.size()) index_ = 0;
    return delayed - input;
  }

 private:
  std::vector<float> buffer_;
  size_t index_ = 0;
};

// Parallel combs into serial all-passes per channel; the right channel's lines are a
// little longer, which decorrelates the two sides.
class Reverb {
 public:
  explicit Reverb(int spread) {
    // Lengths in samples, roughly 25 to 37 ms. They differ so that the combs' echoes do not pile
    // up at the same moments.
    static constexpr std::array<int, 8> Combs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> Allpasses = {556, 441, 341, 225};
    for (int size : Combs) combs_.emplace_back(size + spread);
    for (int size : Allpasses) allpasses_.emplace_back(size + spread);
  }
  float Process(float input) {
    constexpr float RoomFeedback = 0.86f, Damp = 0.3f;
    float sum = 0;
    // Every comb gets the same input and the eight outputs are summed unscaled; the small
    // ReverbInput in ApplySendEffects makes up for that gain.
    for (Comb& comb : combs_) sum += comb.Process(input, RoomFeedback, Damp);
    for (Allpass& allpass : allpasses_) sum = allpass.Process(sum);
    return sum;
  }

 private:
  std::vector<Comb> combs_;
  std::vector<Allpass> allpasses_;
};

}  // namespace

void ApplySendEffects(MixBuses& buses, double delaySeconds) {
  constexpr float DelayFeedback = 0.42f, DelayReturn = 0.55f, DelayDamp = 0.35f;
  constexpr float ReverbInput = 0.02f, ReverbReturn = 1.0f;
  constexpr int StereoSpread = 23;
  const int64_t length = buses.Length();
  // Must not be negative, or the look-back below would index ahead of i.
  const int64_t delay = Samples(delaySeconds);
  // Ping-pong: each side's echo feeds the other side, through a gentle low-pass.
  std::vector<float> echoLeft(length), echoRight(length);
  float dampLeft = 0, dampRight = 0;
  for (int64_t i = 0; i < length; ++i) {
    const float backLeft = i >= delay ? echoLeft[i - delay] : 0.0f;
    const float backRight = i >= delay ? echoRight[i - delay] : 0.0f;
    dampLeft += (backLeft - dampLeft) * (1.0f - DelayDamp);
    dampRight += (backRight - dampRight) * (1.0f - DelayDamp);
    // An impulse of 1 sent from the left returns on the left at 0.55 after one delay, then on the
    // right at 0.55 * 0.42 * 0.65 = 0.15 after two. Feedback below 1 makes the echoes die out.
    echoLeft[i] = buses.delayLeft[i] + DelayFeedback * dampRight;
    echoRight[i] = buses.delayRight[i] + DelayFeedback * dampLeft;
    buses.left[i] += DelayReturn * backLeft;
    buses.right[i] += DelayReturn * backRight;
  }
  Reverb left(0), right(StereoSpread);
  for (int64_t i = 0; i < length; ++i) {
    // Reads only the reverb send, so the echoes added above get no reverb of their own.
    const float input = buses.reverb[i] * ReverbInput;
    buses.left[i] += ReverbReturn * left.Process(input);
    buses.right[i] += ReverbReturn * right.Process(input);
  }
}
