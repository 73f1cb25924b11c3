// The harmony of the score: the chord each bar of the piece stands on.
//
// Units: pitches as MIDI note numbers.
#pragma once

#include <array>

#include "music/score.h"

struct Chord {
  int bass;                // MIDI root of the bass line (E1..D#2)
  std::array<int, 4> pad;  // MIDI voicing of the pad, around middle C
  bool operator==(const Chord&) const = default;
};

// The chord of a bar, by its section and its index within the section.
Chord ChordAt(const Bar& bar);
