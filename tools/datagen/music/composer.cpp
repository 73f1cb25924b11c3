// The composer: walks the bars of the piece and places the notes and hits of each section.
//
// Units: positions in beats from a bar's downbeat; lengths in beats; levels 0..1.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "music/harmony.h"
#include "music/melodies.h"
#include "music/score.h"

namespace {

// Levels of the hits on the camera cuts.
constexpr float CutCrashVelocity = 0.95f, CutSnareVelocity = 0.7f, CutStabVelocity = 0.25f, CutTomVelocity = 0.45f;
constexpr double CutTomPitch = 47;  // MIDI note of the answer's tom (B2)

struct Voicing {
  float velocity, brightness, pan = 0, attackSeconds = 0;
};

class Composer {
 public:
  explicit Composer(const std::vector<Bar>& bars) : bars_(bars), noise_(0x5EED1234u) {}

  void Compose() {
    for (size_t b = 0; b < bars_.size(); ++b) {
      const Bar& bar = bars_[b];
      switch (bar.section) {
        case Section::Intro: ComposeIntro(b); break;
        case Section::Hit: ComposeHit(b); break;
        case Section::Build: ComposeBuild(b); break;
        case Section::Terrain: ComposeTerrain(b); break;
        case Section::Replay: ComposeReplay(b); break;
        case Section::Breakdown: ComposeBreakdown(b); break;
        case Section::Lab: ComposeLab(b); break;
        case Section::Greetings: ComposeGreetings(b); break;
        case Section::Smoke: ComposeSmoke(b); break;
        case Section::Credits: ComposeCredits(b); break;
      }
    }
    for (const CutMoment& cut : CutMoments) AccentCut(cut);
  }

  std::vector<NoteEvent> TakeEvents() { return std::move(events_); }

 private:
  // -- placing events --
  void Add(Instrument instrument, size_t bar, double beat, double lengthBeats, double pitch, const Voicing& v) {
    const int64_t start = BeatSample(bars_, bar, beat);
    const int64_t end = BeatSample(bars_, bar, beat + lengthBeats);
    events_.push_back({instrument, start, std::max<int64_t>(end - start, 1), pitch, v.velocity, v.pan,
                       v.brightness, v.attackSeconds});
  }
  void Hit(Instrument instrument, size_t bar, double beat, float velocity, float brightness = 0.5f,
           float pan = 0.0f, double tune = 0.0) {
    Add(instrument, bar, beat, 0.25, tune, {velocity, brightness, pan});
  }
  // An effect that runs from a position up to a later position (e.g. a riser into a downbeat).
  void Sweep(Instrument instrument, size_t bar, double fromBeat, double toBeat, double pitch, const Voicing& v) {
    Add(instrument, bar, fromBeat, toBeat - fromBeat, pitch, v);
  }

  void PlayMelody(std::string_view text, size_t bar, Instrument instrument, const Voicing& v, int transpose = 0,
                  double legato = 0.92) {
    double at = 0;
    for (const MelodyNote& note : ParseMelody(text)) {
      const double beats = note.sixteenths / 4.0;
      if (note.pitch >= 0) Add(instrument, bar, at, beats * legato, note.pitch + transpose, v);
      at += beats;
    }
  }

  // One pad note per voice, held across the run of bars that share the chord.
  void PadChord(size_t bar, const Voicing& v) {
    if (bar > 0 && bars_[bar - 1].section == bars_[bar].section && ChordAt(bars_[bar - 1]) == ChordAt(bars_[bar]))
      return;
    size_t last = bar;
    while (last + 1 < bars_.size() && bars_[last + 1].section == bars_[bar].section &&
           ChordAt(bars_[last + 1]) == ChordAt(bars_[bar]))
      ++last;
    const double length = BeatsBetween(bar, last + 1);
    for (int pitch : ChordAt(bars_[bar]).pad) Add(Instrument::Pad, bar, 0, length, pitch, v);
  }

  double BeatsBetween(size_t from, size_t to) const {
    double beats = 0;
    for (size_t b = from; b < to; ++b) beats += bars_[b].beats;
    return beats;
  }

  // 16th-note arpeggio over the pad voicing, an octave up; `stepBeats` 0.5 plays eighths.
  void Arpeggio(size_t bar, const Voicing& v, double stepBeats = 0.25, int octave = 12) {
    static constexpr std::array<int, 8> Order = {0, 1, 2, 3, 2, 1, 3, 2};
    const Chord chord = ChordAt(bars_[bar]);
    const int steps = static_cast<int>(bars_[bar].beats / stepBeats);
    for (int s = 0; s < steps; ++s) {
      Voicing step = v;
      step.pan = (s % 2 == 0) ? -0.35f : 0.35f;
      step.velocity = v.velocity * (s % 4 == 0 ? 1.0f : 0.75f);
      Add(Instrument::Pluck, bar, s * stepBeats, stepBeats * 0.8, chord.pad[Order[s % 8]] + octave, step);
    }
  }

  // Eighth-note bass; `pattern` gives the interval above the root for each eighth.
  void BassLine(size_t bar, const Voicing& v, const std::array<int, 8>& pattern, double gate = 0.45) {
    const int root = ChordAt(bars_[bar]).bass;
    for (int e = 0; e < bars_[bar].beats * 2; ++e) Add(Instrument::Bass, bar, e * 0.5, gate, root + pattern[e % 8], v);
  }

  void FourOnTheFloor(size_t bar, float velocity) {
    for (int beat = 0; beat < bars_[bar].beats; ++beat) Hit(Instrument::Kick, bar, beat, velocity);
  }
  void Backbeat(size_t bar, float velocity) {
    for (int beat = 1; beat < bars_[bar].beats; beat += 2) Hit(Instrument::Snare, bar, beat, velocity, 0.5f, 0.05f);
  }
  // Closed hats on sixteenths with accented eighths, open hats on the off-beats.
  void Hats(size_t bar, float velocity, bool sixteenths = true, bool open = true) {
    const int steps = bars_[bar].beats * 4;
    for (int s = 0; s < steps; ++s) {
      const bool offbeat = s % 4 == 2;
      if (offbeat && open) {
        Hit(Instrument::OpenHat, bar, s / 4.0, velocity * 0.8f, 0.5f, 0.25f);
      } else if (sixteenths || s % 2 == 0) {
        const float accent = (s % 2 == 0) ? 1.0f : 0.55f;
        Hit(Instrument::ClosedHat, bar, s / 4.0, velocity * accent * (0.9f + 0.1f * noise_.Next()), 0.5f, 0.3f);
      }
    }
  }
  // Snare roll and toms from `fromBeat` to the end of the bar, growing louder.
  void Fill(size_t bar, double fromBeat, float velocity) {
    const double end = bars_[bar].beats;
    const int steps = static_cast<int>((end - fromBeat) * 4);
    for (int s = 0; s < steps; ++s) {
      const double beat = fromBeat + s * 0.25;
      const float grow = 0.55f + 0.45f * static_cast<float>(s + 1) / steps;
      if (s % 4 == 3 && s + 1 < steps) {
        Hit(Instrument::Tom, bar, beat, velocity * grow, 0.5f, -0.3f + 0.2f * (s / 4), 50 - 3 * (s / 4));
      } else {
        Hit(Instrument::Snare, bar, beat, velocity * grow * 0.85f, 0.3f + 0.5f * grow);
      }
    }
  }
  // The end of a section: a fill from `fromBeat` and a reversed cymbal over the last two beats.
  void LeadOut(size_t bar, double fromBeat, float fillVelocity, float swellVelocity) {
    Fill(bar, fromBeat, fillVelocity);
    SwellInto(bar, 2, swellVelocity);
  }
  // A reversed cymbal into the next bar's downbeat.
  void SwellInto(size_t bar, double beats, float velocity) {
    const double end = bars_[bar].beats;
    Sweep(Instrument::Swell, bar, end - beats, end, 0, {velocity, 0.5f});
  }
  void Crash(size_t bar, float velocity, float length = 0.8f) {
    Hit(Instrument::Crash, bar, 0, velocity, length, -0.2f);
  }

  // The bar holding a sample, and the beat of the sample within it.
  std::pair<size_t, double> BarAndBeat(int64_t sample) const {
    size_t b = 0;
    while (b + 1 < bars_.size() && bars_[b + 1].start <= sample) ++b;
    return {b, static_cast<double>(sample - bars_[b].start) / bars_[b].beatSamples};
  }

  // A hit on a camera cut, at its exact moment: a short cymbal and a snare on every cut. The
  // first cut of a pair lands on a downbeat (on the groove's kick) and adds a chord stab; the
  // second answers it off the beat with a tom and the stab an octave up; the single cuts at the
  // end of a flight get both. No extra kick: low notes would spend the limiter's headroom
  // without making the hit any sharper.
  void AccentCut(const CutMoment& cut) {
    const auto [b, beat] = BarAndBeat(std::llround(cut.ms * SampleRate / 1000.0));
    const Chord chord = ChordAt(bars_[b]);
    const bool pairStart = cut.row < 2 * CameraCutPairCount && cut.row % 2 == 0;
    const bool pairAnswer = cut.row < 2 * CameraCutPairCount && cut.row % 2 == 1;
    Hit(Instrument::Crash, b, beat, CutCrashVelocity, 0.3f, pairAnswer ? 0.3f : -0.3f);
    Hit(Instrument::Snare, b, beat, CutSnareVelocity, 0.8f, 0.1f);
    if (!pairAnswer)
      for (int pitch : chord.pad) Add(Instrument::Stab, b, beat, 0.25, pitch + 12, {CutStabVelocity, 0.9f});
    if (!pairStart) {
      Hit(Instrument::Tom, b, beat, CutTomVelocity, 0.5f, -0.2f, CutTomPitch);
      for (int pitch : chord.pad) Add(Instrument::Stab, b, beat, 0.25, pitch + 24, {CutStabVelocity, 0.9f});
    }
  }

  // The groove sections: eight bars of groove, the theme, its answer, a fill every eight
  // bars and a longer one with a reversed cymbal into the next section.
  void ThemeAndFills(size_t b, std::string_view theme, std::string_view answer) {
    const Bar& bar = bars_[b];
    if (bar.index == 8) PlayMelody(theme, b, Instrument::Lead, {0.55f, 0.6f});
    if (bar.index == 16) PlayMelody(answer, b, Instrument::Lead, {0.55f, 0.65f});
    if (bar.index == bar.sectionBars - 1) {
      LeadOut(b, 2, 0.7f, 0.5f);
    } else if (bar.index % 8 == 7) {
      Fill(b, 3, 0.55f);
    }
  }

  float Ramp(const Bar& bar, float from, float to) const {
    const float x = bar.sectionBars > 1 ? static_cast<float>(bar.index) / (bar.sectionBars - 1) : 1.0f;
    return from + (to - from) * x;
  }

  // -- sections --
  void ComposeIntro(size_t b) {
    const Bar& bar = bars_[b];
    PadChord(b, {0.35f, Ramp(bar, 0.15f, 0.45f), 0.0f, bar.index == 0 ? 3.0f : 0.6f});
    if (bar.index == 0) Add(Instrument::Bass, b, 0, 8, 33, {0.3f, 0.05f});
    if (bar.index >= 1) Arpeggio(b, {Ramp(bar, 0.0f, 0.22f), Ramp(bar, 0.1f, 0.75f)});
    // Sparkles while the logo assembles: bells on chord tones, two octaves up.
    const Chord chord = ChordAt(bar);
    for (int s = 0; s < bar.beats * 2; s += 3)
      Add(Instrument::Bell, b, s * 0.5, 0.5, chord.pad[(s + bar.index) % 4] + 24,
          {0.09f, 0.6f, (s % 2 ? 0.6f : -0.6f)});
    if (bar.index == 2) Sweep(Instrument::Riser, b, 0, BeatsBetween(b, b + 3), 55, {0.35f, 1.0f});
    if (bar.index == bar.sectionBars - 1) {
      SwellInto(b, 4, 0.45f);
      for (int s = 0; s < 8; ++s) Hit(Instrument::Tom, b, 2 + s * 0.25, 0.25f + 0.05f * s, 0.5f, 0.0f, 45);
    }
  }

  void ComposeHit(size_t b) {
    Hit(Instrument::Boom, b, 0, 0.9f);
    Hit(Instrument::Kick, b, 0, 1.0f);
    Crash(b, 0.8f, 1.0f);
    for (int pitch : {45, 57, 60, 64, 69}) Add(Instrument::Stab, b, 0, 1.0, pitch, {0.45f, 0.9f});
    Add(Instrument::Bass, b, 0, 2, 33, {0.6f, 0.3f});
    PadChord(b, {0.3f, 0.4f, 0.0f, 0.05f});
    Sweep(Instrument::Swell, b, 2.5, 4, 0, {0.18f, 0.5f});
  }

  void ComposeBuild(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    const float rise = Ramp(bar, 0.0f, 1.0f);
    if (i % 4 == 0) Crash(b, i == 0 ? 0.4f : 0.55f, 0.6f);
    PadChord(b, {0.28f, 0.3f + 0.5f * rise, 0.0f, 0.1f});
    Arpeggio(b, {0.13f + 0.05f * rise, 0.3f + 0.6f * rise});
    const bool last = i == bar.sectionBars - 1;
    for (int beat = 0; beat < (last ? 3 : bar.beats); ++beat) Hit(Instrument::Kick, b, beat, 0.6f + 0.35f * rise);
    if (i >= 2) BassLine(b, {0.55f, 0.2f + 0.6f * rise}, {0, 0, 12, 0, 0, 0, 12, 7});
    if (i >= 4) Hats(b, 0.12f + 0.08f * rise, i >= 6, false);
    if (i == 4) PlayMelody(TitleLine, b, Instrument::Lead, {0.38f, 0.35f, 0.0f, 0.03f});
    if (i == 6 || i == 7) Backbeat(b, 0.45f);
    if (i == 8) for (int e = 0; e < 8; ++e) Hit(Instrument::Snare, b, e * 0.5, 0.3f + 0.03f * e, 0.4f);
    if (last) LeadOut(b, 0, 0.6f, 0.5f);
    if (i == 6) Sweep(Instrument::Riser, b, 0, BeatsBetween(b, b + 4), 48, {0.45f, 1.0f});
  }

  void ComposeTerrain(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    // The eight-bar phrases get a full crash; the cuts get their own hits (AccentCut).
    if (i % 8 == 0) Crash(b, 0.75f, 1.0f);
    if (i == 0) Hit(Instrument::Boom, b, 0, 0.55f);
    FourOnTheFloor(b, 0.85f);
    Backbeat(b, 0.6f);
    Hats(b, 0.2f);
    BassLine(b, {0.7f, 0.75f}, {0, 0, 12, 0, 0, 0, 12, 7});
    PadChord(b, {0.26f, 0.55f});
    Arpeggio(b, {i < 8 ? 0.16f : 0.1f, 0.65f});
    ThemeAndFills(b, ThemeA, ThemeAnswer);
  }

  void ComposeReplay(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index, replay = i / 2;
    const bool first = i % 2 == 0;
    // Each replay starts with a hit; the one before it ends with a reversed cymbal.
    if (first) {
      Crash(b, 0.85f, 1.0f);
      for (int pitch : ChordAt(bar).pad) Add(Instrument::Stab, b, 0, 0.5, pitch, {0.3f, 0.85f});
    } else if (i + 1 < bar.sectionBars) {
      SwellInto(b, 1, 0.45f);
    }
    switch (replay) {
      case 0: FourOnTheFloor(b, 0.95f); Backbeat(b, 0.7f); break;
      case 1:  // half time
        Hit(Instrument::Kick, b, 0, 0.95f);
        Hit(Instrument::Kick, b, 2.5, 0.8f);
        Hit(Instrument::Snare, b, 2, 0.8f);
        break;
      case 2:  // broken beat
        for (double beat : {0.0, 1.75, 2.5}) Hit(Instrument::Kick, b, beat, 0.9f);
        for (double beat : {1.0, 3.0}) Hit(Instrument::Snare, b, beat, 0.75f);
        for (double beat : {1.75, 3.5}) Hit(Instrument::Snare, b, beat, 0.2f, 0.3f);
        break;
      default:
        FourOnTheFloor(b, 0.95f);
        Backbeat(b, 0.7f);
        if (!first) Fill(b, 1, 0.6f);
        break;
    }
    Hats(b, 0.18f, replay != 1);
    BassLine(b, {0.7f, 0.8f}, replay == 1 ? std::array{0, 0, 0, 12, 0, 0, 7, 12} : std::array{0, 12, 0, 12, 0, 12, 7, 12});
    PadChord(b, {0.22f, 0.6f});
    Arpeggio(b, {0.1f, 0.85f}, 0.25, 24);
    if (first) PlayMelody(replay == 3 ? ReplayMotifDominant : ReplayMotif, b, Instrument::Lead, {0.5f, 0.7f});
  }

  void ComposeBreakdown(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    if (i == 0) {
      Crash(b, 0.6f, 1.0f);
      Hit(Instrument::Boom, b, 0, 0.5f);
      PlayMelody(BreakdownLine, b, Instrument::Lead, {0.32f, 0.3f, 0.0f, 0.08f}, 0, 0.98);
    }
    PadChord(b, {0.34f, 0.35f + 0.05f * i, 0.0f, 0.8f});
    Add(Instrument::Bass, b, 0, bar.beats * 0.95, ChordAt(bar).bass, {0.45f, 0.15f});
    // Sparks: bell notes on chord tones, placed by a fixed pseudo-random draw.
    const Chord chord = ChordAt(bar);
    for (int e = 0; e < bar.beats * 2; ++e) {
      const float draw = noise_.Next();
      if (draw < -0.2f) continue;
      const int tone = chord.pad[static_cast<int>((draw + 1.0f) * 2.0f) % 4] + 24;
      Add(Instrument::Bell, b, e * 0.5, 0.4, tone, {0.08f + 0.05f * draw, 0.8f, (e % 2 ? 0.7f : -0.7f)});
    }
    if (i >= 4 && i < 6) {
      Hit(Instrument::Kick, b, 0, 0.55f);
      Hit(Instrument::Kick, b, 2.5, 0.45f);
    }
    if (i >= 6) {
      FourOnTheFloor(b, 0.7f);
      Hats(b, 0.1f + 0.04f * (i - 6), i == 7, false);
    }
    if (i == 4) Sweep(Instrument::Riser, b, 0, BeatsBetween(b, b + 4), 50, {0.4f, 1.0f});
    if (i == 6) for (int e = 0; e < 8; ++e) Hit(Instrument::Snare, b, e * 0.5, 0.25f + 0.03f * e, 0.4f);
    if (i == bar.sectionBars - 1) LeadOut(b, 0, 0.6f, 0.45f);
  }

  void ComposeLab(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    if (i == 0) {
      Crash(b, 0.85f, 1.0f);
      Hit(Instrument::Boom, b, 0, 0.55f);
    } else if (i % 8 == 0) {
      Crash(b, 0.7f, 1.0f);
    }
    // Broken kick pattern, snare on two and four, busy hats.
    for (double beat : {0.0, 0.75, 2.0, 2.5, 4.0})
      if (beat < bar.beats) Hit(Instrument::Kick, b, beat, beat == 0.0 ? 0.95f : 0.8f);
    if (i % 2 == 1) Hit(Instrument::Kick, b, 3.75, 0.5f);
    Backbeat(b, 0.62f);
    Hats(b, 0.17f);
    const int root = ChordAt(bar).bass;
    static constexpr std::array<double, 6> BassBeats = {0.0, 0.75, 1.5, 2.0, 2.75, 3.5};
    static constexpr std::array<int, 6> BassSteps = {0, 0, 12, 0, 0, 10};
    for (size_t n = 0; n < BassBeats.size(); ++n)
      if (BassBeats[n] < bar.beats) Add(Instrument::Bass, b, BassBeats[n], 0.4, root + BassSteps[n], {0.72f, 0.7f});
    PadChord(b, {0.24f, 0.5f});
    Arpeggio(b, {0.11f, 0.55f}, 0.5, 24);
    // Bubbles: short rising runs of plucks.
    if (i % 2 == 1) {
      const Chord chord = ChordAt(bar);
      for (int n = 0; n < 4; ++n)
        Add(Instrument::Pluck, b, 3.0 + n * 0.125, 0.1, chord.pad[n] + 24, {0.08f + 0.02f * n, 1.0f, 0.5f});
    }
    ThemeAndFills(b, ThemeB, ThemeBAnswer);
  }

  void ComposeGreetings(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    if (i % 8 == 0) Crash(b, 0.65f, 1.0f);
    if (i == 0) PlayMelody(GreetingsLine, b, Instrument::Lead, {0.55f, 0.55f, 0.0f, 0.02f});
    if (i < 8) {  // half-time groove under the melody
      Hit(Instrument::Kick, b, 0, 0.9f);
      Hit(Instrument::Kick, b, 2.5, 0.75f);
      Hit(Instrument::Snare, b, 2, 0.7f);
      Hats(b, 0.15f, false, true);
    } else {
      FourOnTheFloor(b, 0.85f);
      Backbeat(b, 0.65f);
      Hats(b, 0.16f);
    }
    const int root = ChordAt(bar).bass;
    for (double beat : {0.0, 1.5, 3.0}) Add(Instrument::Bass, b, beat, beat == 3.0 ? 0.9 : 1.4, root, {0.7f, 0.5f});
    Add(Instrument::Bass, b, 2.5, 0.4, root + 12, {0.5f, 0.5f});
    PadChord(b, {0.26f, 0.5f});
    Arpeggio(b, {0.09f, 0.5f});
    if (i >= 8) Arpeggio(b, {0.05f, 0.8f}, 0.5, 24);
    if (i == 7) Fill(b, 3, 0.5f);
    if (i == bar.sectionBars - 1) LeadOut(b, 2, 0.6f, 0.4f);
  }

  void ComposeSmoke(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    const float fade = i < 12 ? 1.0f : 1.0f - (i - 11) * 0.2f;
    if (i == 0) {
      Crash(b, 0.6f, 1.0f);
      PlayMelody(SmokeLine, b, Instrument::Lead, {0.34f, 0.25f, 0.0f, 0.06f}, 0, 0.98);
    }
    PadChord(b, {0.32f * fade, std::max(0.1f, 0.35f - 0.02f * i), 0.0f, 0.5f});
    Add(Instrument::Bass, b, 0, bar.beats * 0.9, ChordAt(bar).bass, {0.55f * fade, 0.25f - 0.01f * i});
    if (i < 8) {
      Hit(Instrument::Kick, b, 0, 0.85f);
      Hit(Instrument::Kick, b, 2.5, 0.65f);
      Hit(Instrument::Snare, b, 2, 0.6f, 0.3f);
      Hats(b, 0.12f, false, false);
    } else if (i < 12) {
      Hit(Instrument::Kick, b, 0, 0.7f - 0.05f * (i - 8));
      Hit(Instrument::ClosedHat, b, 2, 0.08f, 0.5f, 0.3f);
    }
    if (i < 12) Arpeggio(b, {0.08f * (1.0f - i / 14.0f), 0.2f}, 0.5);
    if (i >= 4 && i < 14 && i % 2 == 0)
      Add(Instrument::Bell, b, 1.5, 1.0, ChordAt(bar).pad[3] + 12, {0.1f * fade, 0.4f, -0.4f});
  }

  void ComposeCredits(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    const Chord chord = ChordAt(bar);
    PadChord(b, {0.3f, 0.4f, 0.0f, i == 0 ? 2.5f : 0.4f});
    if (i < 5) {  // the credits assemble: sparkles and a growing arpeggio
      Arpeggio(b, {0.03f + 0.02f * i, 0.3f + 0.1f * i});
      for (int s = 0; s < bar.beats * 2; s += 3)
        Add(Instrument::Bell, b, s * 0.5, 0.5, chord.pad[(s + i) % 4] + 24, {0.08f, 0.6f, (s % 2 ? 0.6f : -0.6f)});
      if (i == 4) SwellInto(b, 2, 0.35f);
    } else {
      Arpeggio(b, {0.08f, 0.5f});
    }
    if (i == 5) {
      Crash(b, 0.6f, 1.0f);
      PlayMelody(ThemeA, b, Instrument::Lead, {0.5f, 0.5f});
    }
    if (i >= 5 && i < 10) {  // the credits hold: the groove comes back softly
      FourOnTheFloor(b, 0.75f);
      Backbeat(b, 0.55f);
      Hats(b, 0.13f, true, false);
    }
    if (i >= 10 && i < 12) {  // and scatters
      Hit(Instrument::Kick, b, 0, 0.7f);
      Hit(Instrument::Kick, b, 2, 0.6f);
      Hats(b, 0.1f, false, false);
    }
    if (i == 9) PlayMelody(CreditsEnding, b, Instrument::Lead, {0.5f, 0.5f});
    if (i == 10) PlayMelody(ThemeA.substr(ThemeA.find("G5/6")), b, Instrument::Lead, {0.45f, 0.45f});
    if (i == 14) {
      PlayMelody(FinalNote, b, Instrument::Lead, {0.4f, 0.4f, 0.0f, 0.05f});
      Add(Instrument::Bell, b, 0, 2, 81, {0.12f, 0.5f});
    }
    if (i < 14) Add(Instrument::Bass, b, 0, bar.beats * 0.9, chord.bass, {0.55f, 0.3f});
  }

  const std::vector<Bar>& bars_;
  NoiseSource noise_;
  std::vector<NoteEvent> events_;
};

}  // namespace

std::vector<NoteEvent> ComposeScore(const std::vector<Bar>& bars) {
  Composer composer(bars);
  composer.Compose();
  return composer.TakeEvents();
}
