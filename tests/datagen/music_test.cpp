/*
 * Checks the soundtrack generator at three depths: the bar and note tables alone, excerpts
 * rendered and encoded in memory, and the finished music.mp3 in the folder named by
 * VANTRELLINE_DATA_DIR. Times in milliseconds are turned into sample positions by one shared
 * rounding helper, so schedule, score and audio can be compared directly. The file tests share a
 * single decoded copy and must see its error string empty before they touch the samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio_measures.h"
#include "music/soundtrack.h"

namespace {

constexpr double SamplesPerMs = SampleRate / 1000.0;

// Rounds to the nearest sample: at 44100 Hz, 7501 ms is 330794.1 samples and becomes 330794.
int64_t MsToSample(double ms) { return std::llround(ms * SamplesPerMs); }

// Every cut of the table, from each base, carries a cymbal at its exact sample, and the first
// cut of every pair is a bar's downbeat.
TEST(SoundtrackGrid, EveryCutCarriesACymbalAndEveryPairStartsABar) {
  const std::vector<Bar> bars = BuildBars();
  const std::vector<NoteEvent> score = ComposeScore(bars);
  for (int32_t base : {TerrainCutBaseMs, LabCutBaseMs}) {
    for (int row = 0; row < CameraCutCount; ++row) {
      const int64_t cut = MsToSample(base + CameraCutOffsets[row]);
      const bool crash = std::any_of(score.begin(), score.end(), [&](const NoteEvent& e) {
        // One sample either way is allowed, because the cut and the note may have been rounded
        // separately.
        return e.instrument == Instrument::Crash && std::abs(e.start - cut) <= 1;
      });
      EXPECT_TRUE(crash) << "cut at " << base + CameraCutOffsets[row] << " ms";
      // Only the rows that form pairs are held to a downbeat, and of those the even ones, which
      // open a pair; rows after the pairs need just the cymbal.
      if (row < 2 * CameraCutPairCount && row % 2 == 0) {
        const bool downbeat =
            std::any_of(bars.begin(), bars.end(), [&](const Bar& bar) { return std::abs(bar.start - cut) <= 1; });
        EXPECT_TRUE(downbeat) << "cut at " << base + CameraCutOffsets[row] << " ms";
      }
    }
  }
}

TEST(SoundtrackGrid, SectionsStartOnTheScheduleAndBarsLeaveNoGaps) {
  const std::vector<Bar> bars = BuildBars();
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front().start, 0);
  for (double ms : {7500.0, 9600.0, 62500.0, 65650.0, 68800.0, 71950.0, 75100.0, 124800.0, 149800.0, 175400.0}) {
    // Section starts must match to the sample, without the one-sample allowance the cuts get.
    const bool barStartsThere =
        std::any_of(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.start == MsToSample(ms); });
    EXPECT_TRUE(barStartsThere) << ms << " ms";
  }
  // A bar's length in samples is fractional while its start is whole, so its computed end may
  // differ from the next start by up to one sample.
  for (size_t b = 0; b + 1 < bars.size(); ++b) {
    const double end = static_cast<double>(bars[b].start) + bars[b].beats * bars[b].beatSamples;
    EXPECT_NEAR(end, static_cast<double>(bars[b + 1].start), 1.0) << "bar " << b;
  }
  const Bar& last = bars.back();
  EXPECT_NEAR(static_cast<double>(last.start) + last.beats * last.beatSamples, MsToSample(FadeEndMs), 1.0);
}

TEST(SoundtrackGrid, PositionsPastABarContinueAtTheNextBarsTempo) {
  const std::vector<Bar> bars = BuildBars();
  // Find a tempo change: two neighbouring bars with different beat lengths.
  size_t b = 0;
  while (b + 1 < bars.size() && std::abs(bars[b].beatSamples - bars[b + 1].beatSamples) < 1.0) ++b;
  // Without a tempo change the search stops on the last bar, and bars[b + 1] below would be out of
  // range.
  ASSERT_LT(b + 1, bars.size());
  const double half = 0.5;
  // The position is half a beat beyond the end of bar b. In a four-beat bar that is beat 4.5,
  // which must fall half a beat into the next bar, measured with that bar's beat length.
  EXPECT_EQ(BeatSample(bars, b, bars[b].beats + half),
            bars[b + 1].start + std::llround(half * bars[b + 1].beatSamples));
}

TEST(SoundtrackRender, SameSamplesAndSameMp3BytesOnEveryRun) {
  constexpr double ExcerptMs = 2000;
  const PcmAudio first = RenderSoundtrack(ExcerptMs);
  // Rendering again in the same process also shows up state that the first run left behind.
  const PcmAudio second = RenderSoundtrack(ExcerptMs);
  EXPECT_EQ(first.Frames(), MsToSample(ExcerptMs));
  EXPECT_EQ(first.samples, second.samples);
  std::vector<unsigned char> mp3First, mp3Second;
  std::string error;
  ASSERT_TRUE(EncodeMp3(first, mp3First, error)) << error;
  ASSERT_TRUE(EncodeMp3(second, mp3Second, error)) << error;
  EXPECT_EQ(mp3First, mp3Second);
}

// Through the hit at 7.5 s, the build-up and the drop: the loudest moments of the opening.
TEST(SoundtrackRender, PeaksStayUnderTheCeilingAndThereIsNoDcOffset) {
  const PcmAudio pcm = RenderSoundtrack(27000);
  // Decibels to a 16-bit amplitude: a ceiling of -1 dB, for example, would give about 29204.
  const double ceiling = 32767.0 * std::pow(10.0, PeakCeilingDb / 20.0);
  int peak = 0;
  double sum = 0, energy = 0;
  for (int16_t s : pcm.samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    sum += s;
    energy += static_cast<double>(s) * s;
  }
  // Counts the values of both channels, not frames, to match the sums above.
  const double count = static_cast<double>(pcm.samples.size());
  EXPECT_LE(peak, ceiling + 1.0);
  EXPECT_GT(std::sqrt(energy / count), 0.05 * 32767.0) << "the excerpt should not be near silence";
  EXPECT_LT(std::abs(sum / count), 0.001 * 32767.0);
}

// Walks the MP3 frames: every frame is MPEG-1 Layer III, 44100 Hz stereo, 192 kbit/s, and the
// info frame's delay and padding leave exactly the input's samples.
TEST(SoundtrackEncode, FramesHoldExactlyTheInputSamples) {
  PcmAudio pcm;
  const int64_t frames = SampleRate + 123;  // not a whole number of MP3 frames
  for (int64_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
    pcm.samples.push_back(s);
    // The right channel mirrors the left, so the two differ and their mix is zero; negating is
    // within range because s stays within 8000 of zero.
    pcm.samples.push_back(static_cast<int16_t>(-s));
  }
  std::vector<unsigned char> mp3;
  std::string error;
  ASSERT_TRUE(EncodeMp3(pcm, mp3, error)) << error;

  constexpr int SamplesPerFrame = 1152, Bitrate = 192000, SideInfoBytes = 32;
  size_t at = 0;
  int audioFrames = -1;  // the first frame is the info frame
  int delay = -1, padding = -1;
  while (at + 4 <= mp3.size()) {
    const uint32_t h = (uint32_t{mp3[at]} << 24) | (uint32_t{mp3[at + 1]} << 16) | (uint32_t{mp3[at + 2]} << 8) |
                       mp3[at + 3];
    ASSERT_EQ(h >> 21, 0x7FFu) << "frame sync at byte " << at;
    EXPECT_EQ((h >> 19) & 3, 3u) << "MPEG-1";
    EXPECT_EQ((h >> 17) & 3, 1u) << "Layer III";
    EXPECT_EQ((h >> 12) & 15, 11u) << "192 kbit/s";
    EXPECT_EQ((h >> 10) & 3, 0u) << "44100 Hz";
    EXPECT_NE((h >> 6) & 3, 3u) << "not mono";
    // 144 * 192000 / 44100 is 626 after truncation, and the header's padding bit makes it 627. A
    // wrong size would make the sync check fail at the next frame.
    const size_t size = 144 * Bitrate / SampleRate + ((h >> 9) & 1);
    if (audioFrames < 0) {
      const size_t tag = at + 4 + SideInfoBytes;
      // Covers the fixed reads below: with every optional field present, the last byte read is tag
      // + 143.
      ASSERT_LT(tag + 160, mp3.size());
      ASSERT_EQ(std::string(mp3.begin() + tag, mp3.begin() + tag + 4), "Info");
      const uint32_t flags = mp3[tag + 7];
      // Each optional field takes up room only if its flag is set, so the encoder's block starts
      // between 8 and 120 bytes after the tag.
      size_t lame = tag + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                    ((flags & 8) ? 4 : 0);
      const size_t gapless = lame + 21;  // after the encoder name, flags, peak and gains
      // Two 12-bit numbers share three bytes: 0x24 0x04 0x53 gives a delay of 0x240 = 576 and a
      // padding of 0x453 = 1107.
      delay = (mp3[gapless] << 4) | (mp3[gapless + 1] >> 4);
      padding = ((mp3[gapless + 1] & 15) << 8) | mp3[gapless + 2];
    }
    ++audioFrames;
    at += size;
  }
  EXPECT_EQ(at, mp3.size()) << "the file ends with a whole frame";
  // The input has 44223 frames; if 40 audio frames carried it, 46080 samples, delay and padding
  // would have to add up to 1857.
  EXPECT_EQ(static_cast<int64_t>(audioFrames) * SamplesPerFrame - delay - padding, frames);
}

// --- The generated music.mp3 --------------------------------------------------------------

struct DecodedMusic {
  StereoAudio audio;
  std::string error;
};

// The data set's music as the build generated it, decoded once per test program.
const DecodedMusic& GeneratedMusic() {
  // The lambda runs on the first call only, so a failure is kept as well and each later caller
  // sees the same error.
  static const DecodedMusic music = [] {
    DecodedMusic decoded;
    const char* dir = std::getenv("VANTRELLINE_DATA_DIR");
    if (!dir) {
      decoded.error = "VANTRELLINE_DATA_DIR is not set";
    } else {
      DecodeMp3File(std::filesystem::path(dir) / "music.mp3", decoded.audio, decoded.error);
    }
    return decoded;
  }();
  return music;
}

// Mean power of both channels over [from, to), in dB of full scale. Indices are not checked, so
// the range must be non-empty and inside the audio. Pure digital silence gives minus infinity,
// which still passes an upper limit.
double RmsDb(const StereoAudio& audio, double fromMs, double toMs) {
  double energy = 0;
  const int64_t from = MsToSample(fromMs), to = MsToSample(toMs);
  for (int64_t i = from; i < to; ++i)
    energy += static_cast<double>(audio.left[i]) * audio.left[i] + static_cast<double>(audio.right[i]) * audio.right[i];
  return 10.0 * std::log10(energy / (2.0 * static_cast<double>(to - from)));
}

// The onset strength on the camera cuts against its average at random moments of the flights,
// the wave grid and the laboratory: the cuts should be heard.
TEST(SoundtrackFile, CutsLandOnOnsetsTwiceAsStrongAsAtRandomMoments) {
  constexpr int HopMs = 10, ReachMs = 40;  // the strongest onset within 40 ms of a moment
  constexpr int RandomFromMs = 26000, RandomToMs = 124000, RandomMoments = 2000;
  constexpr uint32_t RandomSeed = 2026;
  constexpr double LeastRatio = 2.0;
  const DecodedMusic& music = GeneratedMusic();
  ASSERT_TRUE(music.error.empty()) << music.error;
  const std::vector<double> flux = SpectralFlux(music.audio, static_cast<int>(MsToSample(HopMs)));
  auto strongest = [&](double ms) {
    // Picks the nearest hop and looks four hops to each side: 7503 ms gives centre 750 and hops
    // 746 to 754. Hops outside the file are skipped.
    const int64_t centre = std::llround(ms / HopMs);
    double most = 0;
    for (int64_t k = centre - ReachMs / HopMs; k <= centre + ReachMs / HopMs; ++k)
      if (k >= 0 && k < static_cast<int64_t>(flux.size())) most = std::max(most, flux[k]);
    return most;
  };
  // Dividing each term by the number of cuts over both bases makes the sum an average, comparable
  // with the random one.
  double onCuts = 0;
  for (int32_t base : {TerrainCutBaseMs, LabCutBaseMs})
    for (int32_t offset : CameraCutOffsets) onCuts += strongest(base + offset) / (2 * CameraCutCount);
  // The standard fixes this generator's sequence, and the plain remainder below avoids
  // library-dependent distributions, so the same moments are drawn on every run.
  std::mt19937 random(RandomSeed);
  double atRandom = 0;
  for (int n = 0; n < RandomMoments; ++n)
    atRandom += strongest(RandomFromMs + static_cast<double>(random() % (RandomToMs - RandomFromMs + 1))) / RandomMoments;
  const double ratio = onCuts / atRandom;
  std::printf("onset strength on the cuts: %.2f times the random moments'\n", ratio);
  EXPECT_GE(ratio, LeastRatio);
}

TEST(SoundtrackFile, FormatLengthLoudnessPeakAndFadeAreKept) {
  constexpr double LeastLufs = -16, MostLufs = -12, MostPeakDb = -1;
  constexpr double FadeDepthDb = 20;  // the last second before the end, under the seconds before the fade
  constexpr double SilenceDb = -60;
  const DecodedMusic& music = GeneratedMusic();
  ASSERT_TRUE(music.error.empty()) << music.error;
  const StereoAudio& audio = music.audio;
  EXPECT_EQ(audio.sampleRate, SampleRate);
  EXPECT_EQ(audio.channels, 2);
  // Stops the test here on a wrong length, since the level checks below index samples up to
  // PieceMs.
  ASSERT_EQ(audio.Frames(), MsToSample(PieceMs));
  const double loudness = IntegratedLoudness(audio), peak = TruePeakDb(audio);
  std::printf("integrated loudness %.1f LUFS, true peak %.1f dBFS\n", loudness, peak);
  EXPECT_GE(loudness, LeastLufs);
  EXPECT_LE(loudness, MostLufs);
  EXPECT_LE(peak, MostPeakDb);
  EXPECT_LE(RmsDb(audio, FadeEndMs - 1000, FadeEndMs), RmsDb(audio, FadeEndMs - 10000, FadeEndMs - 5000) - FadeDepthDb);
  EXPECT_LE(RmsDb(audio, FadeEndMs, PieceMs), SilenceDb);
}

// Each section's loudness: a quiet opening, the flights and the laboratory loudest, the wave
// grid and the smoke falling back.
TEST(SoundtrackFile, SectionLevelsFollowTheSegments) {
  struct Level {
    Section section;
    double lufs;
  };
  constexpr Level Levels[] = {
      {Section::Intro, -20.0},     {Section::Hit, -16.7},  {Section::Build, -14.2},     {Section::Terrain, -12.9},
      {Section::Replay, -12.9},    {Section::Breakdown, -15.9}, {Section::Lab, -13.0}, {Section::Greetings, -13.4},
      {Section::Smoke, -17.4},     {Section::Credits, -15.6},
  };
  constexpr double ToleranceLu = 1.0;
  const DecodedMusic& music = GeneratedMusic();
  ASSERT_TRUE(music.error.empty()) << music.error;
  const std::vector<Bar> bars = BuildBars();
  for (const Level& level : Levels) {
    // The fade's end serves as the limit for a section that contains the last bar, which has no
    // next bar to end it.
    int64_t from = -1, to = MsToSample(FadeEndMs);
    for (size_t b = 0; b < bars.size(); ++b) {
      if (bars[b].section != level.section) continue;
      // The start is taken from the first matching bar while the end moves on with each one, so
      // the range is right only if a section's bars are contiguous.
      if (from < 0) from = bars[b].start;
      if (b + 1 < bars.size()) to = bars[b + 1].start;
    }
    // Still -1 if no bar belongs to the section.
    ASSERT_GE(from, 0);
    const double lufs = IntegratedLoudness(music.audio, from, to);
    std::printf("section %d: %.1f LUFS\n", static_cast<int>(level.section), lufs);
    EXPECT_NEAR(lufs, level.lufs, ToleranceLu) << "section " << static_cast<int>(level.section);
  }
}

}  // namespace
