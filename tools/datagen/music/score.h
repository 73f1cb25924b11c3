// The soundtrack's score: the bar grid laid over the presentation's timeline and the notes
// composed on it.
//
// Units: times in samples at SampleRate from the start of the music (= timeline 0 ms);
// bar positions in beats (quarter notes) from the bar's downbeat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/synth.h"
#include "segments/timeline.h"

enum class Section { Intro, Hit, Build, Terrain, Replay, Breakdown, Lab, Greetings, Smoke, Credits };

struct Bar {
  Section section;
  int index;           // bar number within its section, from 0
  int sectionBars;     // bars in the section
  int64_t start;       // sample of the downbeat
  double beatSamples;  // length of one beat
  int beats;           // beats in this bar (3, 4 or 5)
};

// The camera cuts that the music follows: the first cut of each pair, in ms after the terrain
// flight's cut base (TerrainCutBaseMs) and again after the laboratory's (LabCutBaseMs).
inline constexpr std::array<double, CameraCutPairCount> CutPairOffsetsMs = [] {
  std::array<double, CameraCutPairCount> offsets{};
  for (int k = 0; k < CameraCutPairCount; ++k) offsets[k] = CameraCutOffsets[2 * k];
  return offsets;
}();
// A camera cut of the terrain flight or the laboratory: its moment in ms of the timeline and
// its row in the cut table (even rows below 2 * CameraCutPairCount start a pair, the odd ones
// answer it 0.16 to 0.28 s later, the last rows come singly).
struct CutMoment {
  double ms;
  int row;
};
inline constexpr int CutMomentCount = 2 * CameraCutCount;
inline constexpr std::array<CutMoment, CutMomentCount> CutMoments = [] {
  std::array<CutMoment, CutMomentCount> moments{};
  for (int k = 0; k < CameraCutCount; ++k) {
    moments[k] = {static_cast<double>(TerrainCutBaseMs + CameraCutOffsets[k]), k};
    moments[CameraCutCount + k] = {static_cast<double>(LabCutBaseMs + CameraCutOffsets[k]), k};
  }
  return moments;
}();
inline constexpr double PieceMs = 201000;              // file length: a little past the end of the show
inline constexpr double FadeEndMs = TimelineEndMs;     // silent from here on

// Least-squares line through the cut offsets: pair k falls near first + k * spacing.
struct CutLine {
  double firstMs, spacingMs;
};
CutLine FitCutLine();

// The bars of the whole piece, in time order and without gaps.
std::vector<Bar> BuildBars();

// Sample of a position `beat` beats after the downbeat of bars[barIndex]; positions past the
// bar's end continue into the following bars, each at its own tempo.
int64_t BeatSample(const std::vector<Bar>& bars, size_t barIndex, double beat);

// Every note and hit of the piece, in the order composed.
std::vector<NoteEvent> ComposeScore(const std::vector<Bar>& bars);
