/*
 * Looks up a bar's chord in fixed per-section tables. The section picks the table and the bar's
 * index picks the entry, either held at the table's last chord or wrapped every eight bars.
 * Nothing is stored between calls, so bars can be asked for in any order.
 */
#include "music/harmony.h"

#include <algorithm>
#include <cstddef>

namespace {

// Am carries B (71) as an added ninth; Esus holds A (57, 69), which falls a semitone to G# (56,
// 68) when E follows.
constexpr Chord Am{33, {57, 60, 64, 71}}, F{29, {53, 57, 60, 64}}, C{36, {55, 60, 64, 67}},
    G{31, {55, 59, 62, 67}}, E{28, {56, 59, 64, 68}}, Esus{28, {57, 59, 64, 69}}, Dm{38, {57, 62, 65, 69}},
    Bb{34, {58, 62, 65, 70}}, Gm{31, {55, 58, 62, 67}}, A{33, {57, 61, 64, 69}}, Em{28, {55, 59, 64, 67}},
    Em7{28, {55, 59, 62, 64}}, Dm7{38, {53, 57, 60, 62}};

template <size_t N>
Chord Pick(const std::array<Chord, N>& chords, int index) {
  // An index past the end keeps the last chord: bar 7 of a five-entry table gives entry 4.
  return chords[std::clamp<int>(index, 0, N - 1)];
}

}  // namespace

Chord ChordAt(const Bar& bar) {
  static constexpr std::array Intro{Am, Am, F, G, E};
  static constexpr std::array Build{Am, F, C, G, Am, F, C, G, Dm, E};
  static constexpr std::array TerrainCycle{Am, Am, F, F, C, C, G, G};
  static constexpr std::array Replay{Am, Am, F, F, Dm, Dm, E, E};
  static constexpr std::array Breakdown{F, F, Em7, Em7, Dm7, Dm7, Esus, E};
  static constexpr std::array LabCycle{Dm, Dm, Bb, Bb, F, F, C, C};
  static constexpr std::array LabEnd{Dm, Dm, Bb, Bb, Gm, Gm, A, A};
  static constexpr std::array Greetings{F, F, G, G, Em, Em, Am, Am, Dm, Dm, G, G, C, C, E, E};
  static constexpr std::array Smoke{Am, Am, F, F, Dm, Dm, E, E, Am, Am, F, F, Dm, E, Am, Am};
  static constexpr std::array Credits{Am, Am, F, F, G, Am, Am, F, F, G, C, C, G, G, Am};
  const int i = bar.index;
  switch (bar.section) {
    case Section::Intro: return Pick(Intro, i);
    case Section::Hit: return Am;
    case Section::Build: return Pick(Build, i);
    case Section::Terrain: return i >= 22 ? E : TerrainCycle[i % 8];
    case Section::Replay: return Pick(Replay, i);
    case Section::Breakdown: return Pick(Breakdown, i);
    // The first 16 bars run the cycle twice, then LabEnd takes over from its start: bar 18 reads
    // entry 2, Bb.
    case Section::Lab: return i >= 16 ? Pick(LabEnd, i - 16) : LabCycle[i % 8];
    case Section::Greetings: return Pick(Greetings, i);
    case Section::Smoke: return Pick(Smoke, i);
    case Section::Credits: return Pick(Credits, i);
  }
  return Am;
}
