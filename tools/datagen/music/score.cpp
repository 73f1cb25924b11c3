#include "music/score.h"

#include <cmath>

#include "segments/camera_cuts.h"
#include "segments/segment_ramps.h"

namespace {

constexpr double SamplesPerMs = SampleRate / 1000.0;
constexpr int BeatsPerCutPair = 8;  // two 4/4 bars from one cut pair to the next

// Schedule moments the form follows (ms): the logo's hit and the title, the replays and the
// wave grid after them, the greetings, the smoke and the credits.
constexpr double HitMs = LogoAssembleEndMs, BuildMs = LogoToTitleStartMs;
constexpr double ReplayMs = ReplayWindows[0].start, BreakdownMs = ReplayWindows[ReplayCount - 1].end;
constexpr double GreetingsMs = GreetingsStartMs, SmokeMs = SmokeStartMs, CreditsMs = CreditsAssembleStartMs;
constexpr int LastCutPair = static_cast<int>(CutPairOffsetsMs.size()) - 1;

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
    bars.push_back({block.section, 0, 0, std::llround(ms * SamplesPerMs), beatMs * SamplesPerMs, beats});
    done += beats;
  }
}

// Two 4/4 bars from each cut pair to the next, counted from `baseMs`.
void AppendCutPairs(Section section, double baseMs, std::vector<Block>& blocks) {
  for (int k = 0; k < LastCutPair; ++k)
    blocks.push_back({section, baseMs + CutPairOffsetsMs[k], baseMs + CutPairOffsetsMs[k + 1], Bars(2)});
}

}  // namespace

CutLine FitCutLine() {
  const double n = static_cast<double>(CutPairOffsetsMs.size());
  double meanK = 0, meanMs = 0;
  for (size_t k = 0; k < CutPairOffsetsMs.size(); ++k) {
    meanK += static_cast<double>(k) / n;
    meanMs += CutPairOffsetsMs[k] / n;
  }
  double covariance = 0, variance = 0;
  for (size_t k = 0; k < CutPairOffsetsMs.size(); ++k) {
    covariance += (static_cast<double>(k) - meanK) * (CutPairOffsetsMs[k] - meanMs);
    variance += (static_cast<double>(k) - meanK) * (static_cast<double>(k) - meanK);
  }
  const double spacing = covariance / variance;
  return {meanMs - spacing * meanK, spacing};
}

std::vector<Bar> BuildBars() {
  const CutLine line = FitCutLine();
  const double beatMs = line.spacingMs / BeatsPerCutPair;
  // The grid of each cut segment starts one cut pair (two bars) before its first pair; from
  // there every pair spans two bars up to the next pair, so each pair's first cut falls on a
  // downbeat exactly (the tempo follows the table's wobble of a few per cent at most).
  const double terrainAnchor = TerrainCutBaseMs + line.firstMs - line.spacingMs;
  const double labAnchor = LabCutBaseMs + line.firstMs - line.spacingMs;

  // The laboratory's first bar starts on the grid's second beat, just after the picture
  // changes to the laboratory, and is a 3/4 bar; the last bar of both grids stretches to 5/4 to
  // reach the next section's start.
  std::vector<Block> blocks = {
      {Section::Intro, 0, HitMs, Bars(5)},
      {Section::Hit, HitMs, BuildMs, Bars(1)},
      {Section::Build, BuildMs, terrainAnchor, Bars(10)},
      {Section::Terrain, terrainAnchor, TerrainCutBaseMs + CutPairOffsetsMs[0], Bars(2)},
  };
  AppendCutPairs(Section::Terrain, TerrainCutBaseMs, blocks);
  blocks.push_back({Section::Terrain, TerrainCutBaseMs + CutPairOffsetsMs[LastCutPair], ReplayMs, {4, 5}});
  blocks.push_back({Section::Replay, ReplayMs, BreakdownMs, Bars(8)});
  blocks.push_back({Section::Breakdown, BreakdownMs, labAnchor + beatMs, Bars(8)});
  blocks.push_back({Section::Lab, labAnchor + beatMs, LabCutBaseMs + CutPairOffsetsMs[0], {3, 4}});
  AppendCutPairs(Section::Lab, LabCutBaseMs, blocks);
  blocks.push_back({Section::Lab, LabCutBaseMs + CutPairOffsetsMs[LastCutPair], GreetingsMs, {4, 5}});
  blocks.push_back({Section::Greetings, GreetingsMs, SmokeMs, Bars(16)});
  blocks.push_back({Section::Smoke, SmokeMs, CreditsMs, Bars(16)});
  blocks.push_back({Section::Credits, CreditsMs, FadeEndMs, Bars(15)});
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
