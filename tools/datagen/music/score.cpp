#include "music/score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace music {
namespace {

constexpr double kSamplesPerMs = kSampleRate / 1000.0;
constexpr int kBeatsPerCutPair = 8;  // two 4/4 bars from one cut pair to the next

// Schedule moments the form follows (ms).
constexpr double kHitMs = 7500, kBuildMs = 9600, kReplayMs = 62500, kBreakdownMs = 75100;
constexpr double kGreetingsMs = 124800, kSmokeMs = 149800, kCreditsMs = 175400;
constexpr int kLastCutPair = static_cast<int>(kCutPairOffsetsMs.size()) - 1;

struct Block {
  Section section;
  double startMs, endMs;
  std::vector<int> barBeats;
};

std::vector<int> Bars(int count, int beats = 4) { return std::vector<int>(count, beats); }

void AppendBlock(const Block& block, std::vector<Bar>& bars) {
  int total = 0;
  for (int beats : block.barBeats) total += beats;
  const double beatMs = (block.endMs - block.startMs) / total;
  int done = 0;
  for (int beats : block.barBeats) {
    const double ms = block.startMs + done * beatMs;
    bars.push_back({block.section, 0, 0, std::llround(ms * kSamplesPerMs), beatMs * kSamplesPerMs, beats});
    done += beats;
  }
}

// ---- harmony -----------------------------------------------------------------------------

struct Chord {
  int bass;                // MIDI root of the bass line (E1..D#2)
  std::array<int, 4> pad;  // MIDI voicing of the pad, around middle C
  bool operator==(const Chord&) const = default;
};

constexpr Chord kAm{33, {57, 60, 64, 71}}, kF{29, {53, 57, 60, 64}}, kC{36, {55, 60, 64, 67}},
    kG{31, {55, 59, 62, 67}}, kE{28, {56, 59, 64, 68}}, kEsus{28, {57, 59, 64, 69}}, kDm{38, {57, 62, 65, 69}},
    kBb{34, {58, 62, 65, 70}}, kGm{31, {55, 58, 62, 67}}, kA{33, {57, 61, 64, 69}}, kEm{28, {55, 59, 64, 67}},
    kEm7{28, {55, 59, 62, 64}}, kDm7{38, {53, 57, 60, 62}};

template <size_t N>
Chord Pick(const std::array<Chord, N>& chords, int index) {
  return chords[std::clamp<int>(index, 0, N - 1)];
}

Chord ChordAt(const Bar& bar) {
  static constexpr std::array kIntro{kAm, kAm, kF, kG, kE};
  static constexpr std::array kBuild{kAm, kF, kC, kG, kAm, kF, kC, kG, kDm, kE};
  static constexpr std::array kTerrainCycle{kAm, kAm, kF, kF, kC, kC, kG, kG};
  static constexpr std::array kReplay{kAm, kAm, kF, kF, kDm, kDm, kE, kE};
  static constexpr std::array kBreakdown{kF, kF, kEm7, kEm7, kDm7, kDm7, kEsus, kE};
  static constexpr std::array kLabCycle{kDm, kDm, kBb, kBb, kF, kF, kC, kC};
  static constexpr std::array kLabEnd{kDm, kDm, kBb, kBb, kGm, kGm, kA, kA};
  static constexpr std::array kGreetings{kF, kF, kG, kG, kEm, kEm, kAm, kAm, kDm, kDm, kG, kG, kC, kC, kE, kE};
  static constexpr std::array kSmoke{kAm, kAm, kF, kF, kDm, kDm, kE, kE, kAm, kAm, kF, kF, kDm, kE, kAm, kAm};
  static constexpr std::array kCredits{kAm, kAm, kF, kF, kG, kAm, kAm, kF, kF, kG, kC, kC, kG, kG, kAm};
  const int i = bar.index;
  switch (bar.section) {
    case Section::Intro: return Pick(kIntro, i);
    case Section::Hit: return kAm;
    case Section::Build: return Pick(kBuild, i);
    case Section::Terrain: return i >= 22 ? kE : kTerrainCycle[i % 8];
    case Section::Replay: return Pick(kReplay, i);
    case Section::Breakdown: return Pick(kBreakdown, i);
    case Section::Lab: return i >= 16 ? Pick(kLabEnd, i - 16) : kLabCycle[i % 8];
    case Section::Greetings: return Pick(kGreetings, i);
    case Section::Smoke: return Pick(kSmoke, i);
    case Section::Credits: return Pick(kCredits, i);
  }
  return kAm;
}

// ---- melodies ----------------------------------------------------------------------------
// A melody is a line of "pitch/length" tokens, length in sixteenths: "A4/2 C#5/4 r/4".

struct MelodyNote {
  int sixteenths;
  int pitch;  // -1: rest
};

int ParsePitch(std::string_view name) {
  static constexpr std::string_view kLetters = "C D EF G A B";
  const size_t letter = kLetters.find(name.front());
  int pitch = static_cast<int>(letter);
  size_t at = 1;
  if (name[at] == '#') ++pitch, ++at;
  if (name[at] == 'b') --pitch, ++at;
  return pitch + 12 * (name[at] - '0' + 1);
}

std::vector<MelodyNote> ParseMelody(std::string_view text) {
  std::vector<MelodyNote> notes;
  while (!text.empty()) {
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view token = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (token.empty() || token == "|") continue;
    const size_t slash = token.find('/');
    const int length = std::atoi(std::string(token.substr(slash + 1)).c_str());
    notes.push_back({length, token[0] == 'r' ? -1 : ParsePitch(token.substr(0, slash))});
  }
  return notes;
}

// Main theme over Am Am F F C C G G, and its answer that climbs higher.
constexpr std::string_view kThemeA =
    "r/2 A4/2 C5/2 E5/4 D5/2 C5/2 D5/2 | E5/6 A4/2 r/4 C5/2 D5/2 | E5/4 F5/2 E5/2 D5/2 C5/4 A4/2 | C5/8 r/4 A4/2 C5/2 |"
    "G5/6 E5/2 C5/2 D5/2 E5/4 | D5/4 C5/4 G4/4 E5/2 D5/2 | D5/6 B4/2 G4/2 B4/2 D5/4 | E5/2 D5/2 B4/8 r/4";
constexpr std::string_view kThemeAnswer =
    "r/2 A4/2 C5/2 E5/4 A5/4 G5/2 | E5/6 D5/2 C5/2 D5/2 E5/4 | F5/4 A5/4 G5/2 F5/2 E5/4 | C5/8 r/2 C5/2 D5/2 E5/2 |"
    "G5/6 C6/2 B5/2 G5/2 E5/4 | G5/8 E5/4 G5/4 | B5/6 A5/2 G#5/2 E5/2 B4/4 | G#5/4 A5/4 B5/12 r/8";
// The opening of the main theme, replayed; the last replay bends it towards E major.
constexpr std::string_view kReplayMotif = "r/2 A4/2 C5/2 E5/4 D5/2 C5/2 D5/2 | E5/6 A4/2 r/4 C5/2 D5/2";
constexpr std::string_view kReplayMotifDominant = "r/2 G#4/2 B4/2 E5/4 D5/2 B4/2 D5/2 | E5/6 G#4/2 r/4 B4/2 D5/2";
// Second theme (D minor) and its answer.
constexpr std::string_view kThemeB =
    "D5/3 F5/3 A5/2 G5/2 F5/2 E5/2 F5/2 | D5/6 r/2 A4/2 C5/2 D5/4 | F5/3 D5/3 Bb4/2 C5/2 D5/2 F5/4 | D5/8 r/4 C5/2 D5/2 |"
    "A5/3 G5/3 F5/2 C5/4 F5/4 | E5/4 F5/4 G5/8 | E5/3 C5/3 G4/2 C5/2 E5/2 G5/4 | E5/8 r/8";
constexpr std::string_view kThemeBAnswer =
    "D5/3 F5/3 A5/2 D6/4 C6/2 A5/2 | A5/6 G5/2 F5/2 E5/2 F5/4 | G5/3 F5/3 D5/2 F5/4 Bb5/4 | A5/8 F5/4 D5/4 |"
    "G5/6 Bb5/2 A5/2 G5/2 D5/4 | G5/4 A5/4 Bb5/8 | A5/6 G5/2 E5/2 C#5/2 E5/4 | A5/12 r/8";
constexpr std::string_view kTitleLine =
    "E5/12 D5/2 C5/2 | C5/12 A4/4 | G4/4 C5/4 E5/4 G5/4 | B4/8 D5/4 G5/4 | A5/8 F5/4 D5/4 | G#5/8 B5/8";
constexpr std::string_view kBreakdownLine = "A5/16 | G5/8 E5/8 | G5/16 | D5/8 B4/8 | F5/8 A5/8 | C6/8 A5/8 | B5/16 | G#5/16";
constexpr std::string_view kGreetingsLine =
    "C5/4 F5/4 A5/8 | G5/4 F5/4 E5/4 F5/4 | D5/4 G5/4 B5/8 | A5/4 G5/4 F5/4 D5/4 | E5/4 G5/4 B5/6 C6/2 |"
    "B5/8 G5/4 E5/4 | A5/12 G5/2 E5/2 | A5/16 | F5/4 A5/4 D6/8 | C6/4 A5/4 F5/4 A5/4 | G5/4 B5/4 D6/8 |"
    "C6/4 B5/4 A5/4 G5/4 | E5/4 G5/4 C6/6 B5/2 | A5/4 G5/4 E5/4 G5/4 | G#5/8 B5/8 | E6/8 D6/4 B5/4";
constexpr std::string_view kSmokeLine = "E5/16 | C5/8 B4/8 | A4/16 | C5/8 A4/8 | F5/16 | E5/8 D5/8 | E5/16 | G#4/16";
constexpr std::string_view kCreditsEnding = "D5/8 B4/8";
constexpr std::string_view kFinalNote = "A4/16";

// ---- the composer ------------------------------------------------------------------------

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
    static constexpr std::array<int, 8> kOrder = {0, 1, 2, 3, 2, 1, 3, 2};
    const Chord chord = ChordAt(bars_[bar]);
    const int steps = static_cast<int>(bars_[bar].beats / stepBeats);
    for (int s = 0; s < steps; ++s) {
      Voicing step = v;
      step.pan = (s % 2 == 0) ? -0.35f : 0.35f;
      step.velocity = v.velocity * (s % 4 == 0 ? 1.0f : 0.75f);
      Add(Instrument::Pluck, bar, s * stepBeats, stepBeats * 0.8, chord.pad[kOrder[s % 8]] + octave, step);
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

  // The downbeat under a camera cut: a short cymbal, a firmer kick and a brief chord stab.
  void CutAccent(size_t bar) {
    Crash(bar, 0.95f, 0.3f);
    Hit(Instrument::Kick, bar, 0, 0.3f);
    for (int pitch : ChordAt(bars_[bar]).pad) Add(Instrument::Stab, bar, 0, 0.25, pitch + 12, {0.25f, 0.9f});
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
    if (i == 4) PlayMelody(kTitleLine, b, Instrument::Lead, {0.38f, 0.35f, 0.0f, 0.03f});
    if (i == 6 || i == 7) Backbeat(b, 0.45f);
    if (i == 8) for (int e = 0; e < 8; ++e) Hit(Instrument::Snare, b, e * 0.5, 0.3f + 0.03f * e, 0.4f);
    if (last) LeadOut(b, 0, 0.6f, 0.5f);
    if (i == 6) Sweep(Instrument::Riser, b, 0, BeatsBetween(b, b + 4), 48, {0.45f, 1.0f});
  }

  void ComposeTerrain(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    // Cymbals mark every cut pair (even bars from 2); the eight-bar phrases get a full crash.
    if (i % 8 == 0) Crash(b, 0.75f, 1.0f);
    if (i % 2 == 0 && i > 0) CutAccent(b);
    if (i == 0) Hit(Instrument::Boom, b, 0, 0.55f);
    FourOnTheFloor(b, 0.85f);
    Backbeat(b, 0.6f);
    Hats(b, 0.2f);
    BassLine(b, {0.7f, 0.75f}, {0, 0, 12, 0, 0, 0, 12, 7});
    PadChord(b, {0.26f, 0.55f});
    Arpeggio(b, {i < 8 ? 0.16f : 0.1f, 0.65f});
    ThemeAndFills(b, kThemeA, kThemeAnswer);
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
    if (first) PlayMelody(replay == 3 ? kReplayMotifDominant : kReplayMotif, b, Instrument::Lead, {0.5f, 0.7f});
  }

  void ComposeBreakdown(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    if (i == 0) {
      Crash(b, 0.6f, 1.0f);
      Hit(Instrument::Boom, b, 0, 0.5f);
      PlayMelody(kBreakdownLine, b, Instrument::Lead, {0.32f, 0.3f, 0.0f, 0.08f}, 0, 0.98);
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
    } else if (i % 2 == 0) {
      if (i % 8 == 0) Crash(b, 0.7f, 1.0f);
      CutAccent(b);
    }
    // Broken kick pattern, snare on two and four, busy hats.
    for (double beat : {0.0, 0.75, 2.0, 2.5, 4.0})
      if (beat < bar.beats) Hit(Instrument::Kick, b, beat, beat == 0.0 ? 0.95f : 0.8f);
    if (i % 2 == 1) Hit(Instrument::Kick, b, 3.75, 0.5f);
    Backbeat(b, 0.62f);
    Hats(b, 0.17f);
    const int root = ChordAt(bar).bass;
    static constexpr std::array<double, 6> kBassBeats = {0.0, 0.75, 1.5, 2.0, 2.75, 3.5};
    static constexpr std::array<int, 6> kBassSteps = {0, 0, 12, 0, 0, 10};
    for (size_t n = 0; n < kBassBeats.size(); ++n)
      if (kBassBeats[n] < bar.beats) Add(Instrument::Bass, b, kBassBeats[n], 0.4, root + kBassSteps[n], {0.72f, 0.7f});
    PadChord(b, {0.24f, 0.5f});
    Arpeggio(b, {0.11f, 0.55f}, 0.5, 24);
    // Bubbles: short rising runs of plucks.
    if (i % 2 == 1) {
      const Chord chord = ChordAt(bar);
      for (int n = 0; n < 4; ++n)
        Add(Instrument::Pluck, b, 3.0 + n * 0.125, 0.1, chord.pad[n] + 24, {0.08f + 0.02f * n, 1.0f, 0.5f});
    }
    ThemeAndFills(b, kThemeB, kThemeBAnswer);
  }

  void ComposeGreetings(size_t b) {
    const Bar& bar = bars_[b];
    const int i = bar.index;
    if (i % 8 == 0) Crash(b, 0.65f, 1.0f);
    if (i == 0) PlayMelody(kGreetingsLine, b, Instrument::Lead, {0.55f, 0.55f, 0.0f, 0.02f});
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
      PlayMelody(kSmokeLine, b, Instrument::Lead, {0.34f, 0.25f, 0.0f, 0.06f}, 0, 0.98);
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
      PlayMelody(kThemeA, b, Instrument::Lead, {0.5f, 0.5f});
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
    if (i == 9) PlayMelody(kCreditsEnding, b, Instrument::Lead, {0.5f, 0.5f});
    if (i == 10) PlayMelody(kThemeA.substr(kThemeA.find("G5/6")), b, Instrument::Lead, {0.45f, 0.45f});
    if (i == 14) {
      PlayMelody(kFinalNote, b, Instrument::Lead, {0.4f, 0.4f, 0.0f, 0.05f});
      Add(Instrument::Bell, b, 0, 2, 81, {0.12f, 0.5f});
    }
    if (i < 14) Add(Instrument::Bass, b, 0, bar.beats * 0.9, chord.bass, {0.55f, 0.3f});
  }

  const std::vector<Bar>& bars_;
  NoiseSource noise_;
  std::vector<NoteEvent> events_;
};

}  // namespace

CutLine FitCutLine() {
  const double n = static_cast<double>(kCutPairOffsetsMs.size());
  double meanK = 0, meanMs = 0;
  for (size_t k = 0; k < kCutPairOffsetsMs.size(); ++k) {
    meanK += static_cast<double>(k) / n;
    meanMs += kCutPairOffsetsMs[k] / n;
  }
  double covariance = 0, variance = 0;
  for (size_t k = 0; k < kCutPairOffsetsMs.size(); ++k) {
    covariance += (static_cast<double>(k) - meanK) * (kCutPairOffsetsMs[k] - meanMs);
    variance += (static_cast<double>(k) - meanK) * (static_cast<double>(k) - meanK);
  }
  const double spacing = covariance / variance;
  return {meanMs - spacing * meanK, spacing};
}

std::vector<Bar> BuildBars() {
  const CutLine line = FitCutLine();
  const double beatMs = line.spacingMs / kBeatsPerCutPair;
  // The grid of each cut segment starts one cut pair (two bars) before its first pair.
  const double terrainAnchor = kTerrainCutBaseMs + line.firstMs - line.spacingMs;
  const double terrainLastPair = kTerrainCutBaseMs + line.firstMs + kLastCutPair * line.spacingMs;
  const double labAnchor = kLabCutBaseMs + line.firstMs - line.spacingMs;
  const double labLastPair = kLabCutBaseMs + line.firstMs + kLastCutPair * line.spacingMs;
  const int pairBars = 2 * kLastCutPair + 2;

  // The laboratory's first bar starts on the grid's second beat, just after the picture
  // changes at 87600 ms, and is a 3/4 bar; the last bar of both grids stretches to 5/4 to
  // reach the next section's start.
  std::vector<int> labBars = Bars(pairBars);
  labBars.front() = 3;
  const std::vector<Block> blocks = {
      {Section::Intro, 0, kHitMs, Bars(5)},
      {Section::Hit, kHitMs, kBuildMs, Bars(1)},
      {Section::Build, kBuildMs, terrainAnchor, Bars(10)},
      {Section::Terrain, terrainAnchor, terrainLastPair, Bars(pairBars)},
      {Section::Terrain, terrainLastPair, kReplayMs, {4, 5}},
      {Section::Replay, kReplayMs, kBreakdownMs, Bars(8)},
      {Section::Breakdown, kBreakdownMs, labAnchor + beatMs, Bars(8)},
      {Section::Lab, labAnchor + beatMs, labLastPair, labBars},
      {Section::Lab, labLastPair, kGreetingsMs, {4, 5}},
      {Section::Greetings, kGreetingsMs, kSmokeMs, Bars(16)},
      {Section::Smoke, kSmokeMs, kCreditsMs, Bars(16)},
      {Section::Credits, kCreditsMs, kFadeEndMs, Bars(15)},
  };
  std::vector<Bar> bars;
  for (const Block& block : blocks) AppendBlock(block, bars);
  // Number the bars within their sections.
  for (size_t first = 0; first < bars.size();) {
    size_t end = first;
    while (end < bars.size() && bars[end].section == bars[first].section) ++end;
    for (size_t b = first; b < end; ++b) {
      bars[b].index = static_cast<int>(b - first);
      bars[b].sectionBars = static_cast<int>(end - first);
    }
    first = end;
  }
  return bars;
}

int64_t BeatSample(const std::vector<Bar>& bars, size_t barIndex, double beat) {
  while (beat >= bars[barIndex].beats && barIndex + 1 < bars.size()) {
    beat -= bars[barIndex].beats;
    ++barIndex;
  }
  return bars[barIndex].start + std::llround(beat * bars[barIndex].beatSamples);
}

std::vector<NoteEvent> ComposeScore(const std::vector<Bar>& bars) {
  Composer composer(bars);
  composer.Compose();
  return composer.TakeEvents();
}

}  // namespace music
