#include <gtest/gtest.h>

#include <span>

#include "sync/clock.h"

namespace {

class FixedStepClock : public ::testing::Test {
 protected:
  void SetUp() override { ResetClock(); }
};
class ClockHold : public FixedStepClock {};

TEST_F(FixedStepClock, FrameKReadsFromPlusFloorOfKThousandthsPerFps) {
  struct Case {
    int32_t from, fps;
    int advances;
    uint32_t expected;
  } cases[] = {
      {0, 60, 0, 0},      {0, 60, 1, 16},      {0, 60, 2, 33},   {0, 60, 3, 50},
      {0, 60, 60, 1000},  {1500, 60, 1, 1516}, {1500, 30, 7, 1733},
      {0, 7, 1, 142},     {0, 1000, 5, 5},     {200000, 1, 1, 201000},
  };
  for (const Case& c : cases) {
    UseFixedStepClock(c.from, c.fps);
    for (int i = 0; i < c.advances; ++i) AdvanceFixedStepClock();
    EXPECT_EQ(FixedStepFrameIndex(), c.advances);
    // Every read within one frame answers the same.
    EXPECT_EQ(ReadClockMs(), c.expected) << c.from << " @" << c.fps << " frame " << c.advances;
    EXPECT_EQ(ReadClockMs(), c.expected);
  }
}

TEST_F(FixedStepClock, LongRunsDoNotOverflow) {
  UseFixedStepClock(0, 1000);
  for (int i = 0; i < 3000000; ++i) AdvanceFixedStepClock();
  EXPECT_EQ(ReadClockMs(), 3000000u);
}

TEST_F(FixedStepClock, ZeroFpsMeansTheRealClock) {
  UseFixedStepClock(0, 0);
  EXPECT_FALSE(FixedStepClockActive());
  AdvanceFixedStepClock();
  EXPECT_EQ(FixedStepFrameIndex(), 0);
}

TEST_F(ClockHold, ReadingsStandStillThenGoOnWhereTheyStood) {
  UseFixedStepClock(1000, 60);
  for (int i = 0; i < 3; ++i) AdvanceFixedStepClock();
  ASSERT_EQ(ReadClockMs(), 1050u);
  PauseClock();
  PauseClock();  // a second hold changes nothing
  for (int i = 0; i < 5; ++i) AdvanceFixedStepClock();
  EXPECT_TRUE(ClockPaused());
  EXPECT_EQ(ReadClockMs(), 1050u);
  ResumeClock();
  EXPECT_FALSE(ClockPaused());
  EXPECT_EQ(ReadClockMs(), 1050u);
  AdvanceFixedStepClock();  // frame 9 of the source: 1150 - 1133 = 17 ms later
  EXPECT_EQ(ReadClockMs(), 1067u);
  // A new source starts without the old hold's offset.
  UseFixedStepClock(0, 60);
  EXPECT_EQ(ReadClockMs(), 0u);
}

// Two holds in one run: the timeline shows only the time played. At 1000 frames per
// second one advance is one millisecond, so 300 ms with two 50 ms holds read 200 ms.
TEST_F(ClockHold, TwoHoldsLeaveOnlyTheTimePlayed) {
  UseFixedStepClock(0, 1000);
  StartTimelineAt(0);
  auto advance = [](int ms) {
    for (int i = 0; i < ms; ++i) AdvanceFixedStepClock();
  };
  advance(100);
  for (int hold = 0; hold < 2; ++hold) {
    const int32_t before = ReadTimelineMs();
    PauseClock();
    advance(50);
    EXPECT_EQ(ReadTimelineMs(), before) << "hold " << hold;
    ResumeClock();
    EXPECT_EQ(ReadTimelineMs(), before) << "hold " << hold;
    advance(50);
  }
  EXPECT_EQ(FixedStepFrameIndex(), 300);
  EXPECT_EQ(ReadTimelineMs(), 200);
}

// The music clock with picture cuts. A fake output reports that music position 0 is heard
// at the moment of the timeline's start; passes of 200 ms put a frame on screen for the
// music from t - 100 to t + 100 ms, t being its reading (the music heard 300 ms on).
class MusicClockCuts : public FixedStepClock {
 protected:
  static inline uint64_t HeardZeroUs = 0;
  static MusicOutputState Poll(HeardMusic& report) {
    static uint64_t reportedZeroUs = 0;
    if (reportedZeroUs == HeardZeroUs) return MusicOutputState::Waiting;
    reportedZeroUs = HeardZeroUs;
    report = {0.0, 10000.0, HeardZeroUs + 1, HeardZeroUs + 1};
    return MusicOutputState::Report;
  }
  void StartMusic(std::span<const int32_t> cuts) {
    UseMusicClock(&Poll);
    SetPictureCuts(cuts);
    for (int i = 0; i < 20; ++i) NotePassDurationUs(200000);
    StartTimelineAt(0);
    HeardZeroUs = ReadWallClockUs();
  }
  static double HeardNowMs() { return static_cast<double>(ReadWallClockUs() - HeardZeroUs) / 1000.0; }
};

TEST_F(MusicClockCuts, TheFrameACutFallsIntoShowsItAndWaitsUntilItIsHeard) {
  static constexpr int32_t Cuts[] = {600, 800};
  StartMusic(Cuts);
  const int32_t early = ReadFrameTimelineMs();  // about 300: no cut on screen
  EXPECT_FALSE(FrameWaitsForCut()) << "read " << early;
  EXPECT_EQ(WaitForFrameCut(), 0u);

  // Wait until the next frame's stretch holds the first cut: it shows the new picture
  // from the cut on (drawn for the middle of its time on screen) and waits for the cut.
  // (Heard at 250 ms, the frame covers about 450 to 650; up to 99 ms late still holds 600.)
  while (HeardNowMs() < 250) SleepMs(5);
  const int32_t t = ReadFrameTimelineMs();
  ASSERT_TRUE(FrameWaitsForCut()) << "read " << t;
  EXPECT_EQ(t, 700);
  SleepMs(200);  // the frame is drawn
  WaitForFrameCut();
  EXPECT_GE(HeardNowMs(), 600.0);
  EXPECT_FALSE(FrameWaitsForCut());
  // Later readings do not go back to before the frame shown.
  EXPECT_GE(ReadFrameTimelineMs(), 700);
}

TEST_F(MusicClockCuts, PassesThatVaryPickTheirCutFrameEarlySoALongPassStillShowsItOnTheBeat) {
  static constexpr int32_t Cuts[] = {450};
  StartMusic(Cuts);
  // Passes of 60 and 240 ms in turn: a mean of about 163 ms, about 89 ms from it.
  for (int i = 0; i < 40; ++i) NotePassDurationUs(i % 2 ? 240000 : 60000);
  // A frame read now reaches the screen about 163 ms on and stays about 212 ms, so on a mean
  // pass it covers the music to about 374 ms, and the cut would fall to a later frame, which
  // a long pass may bring late. This frame takes it and waits for it instead.
  const int32_t t = ReadFrameTimelineMs();
  ASSERT_TRUE(FrameWaitsForCut()) << "read " << t;
  EXPECT_NEAR(t, 450 + 106, 2);
}

TEST_F(MusicClockCuts, NowAndThenALongPassPicksTheCutFrameEarlyAfterSteadyPasses) {
  static constexpr int32_t Cuts[] = {435};
  StartMusic(Cuts);
  // Passes of 200 ms with one of 250 now and then, the last five steady: the deviation of
  // the last few passes allows about 18 ms, the long ones seen recently about 49.
  for (int i = 0; i < 40; ++i) NotePassDurationUs(i % 10 == 4 ? 250000 : 200000);
  // On a mean pass this frame is on screen from about 200 to 400 ms: it takes the cut at 435
  // only with the margin of the long passes.
  const int32_t t = ReadFrameTimelineMs();
  EXPECT_TRUE(FrameWaitsForCut()) << "read " << t;
}

TEST_F(MusicClockCuts, AFrameAfterALongPassShowsTheCutItWouldHaveSkippedAndNeverEarly) {
  static constexpr int32_t Cuts[] = {450};
  StartMusic(Cuts);
  const int32_t first = ReadFrameTimelineMs();  // about 300, on screen for about 200 to 400
  ASSERT_FALSE(FrameWaitsForCut()) << "read " << first;
  // The pass runs 300 ms instead of 200: the next frame reads about 600 and covers about
  // 500 to 700, past the cut, which no frame has shown. It shows it, and not before it is heard.
  while (HeardNowMs() < 300) SleepMs(5);
  const int32_t t = ReadFrameTimelineMs();
  ASSERT_TRUE(FrameWaitsForCut()) << "read " << t;
  EXPECT_GE(t, 550);
  WaitForFrameCut();
  EXPECT_GE(HeardNowMs(), 450.0);
  // Shown once: the frames after it do not wait for it again.
  ReadFrameTimelineMs();
  EXPECT_FALSE(FrameWaitsForCut());
}

}  // namespace

TEST_F(MusicClockCuts, AfterAJumpBackTheCutsPlayedAgainAreChosenEarlyAndWaitedForAgain) {
  static constexpr int32_t Cuts[] = {600};
  StartMusic(Cuts);
  while (HeardNowMs() < 700) SleepMs(5);
  ReadFrameTimelineMs();  // past the cut
  WaitForFrameCut();
  // Back to the start (Home, Left, Page Up), the music heard from there at once: the cut comes
  // round again and its frame is chosen and waits for it as the first time.
  StartTimelineAt(0);
  HeardZeroUs = ReadWallClockUs();
  ReadFrameTimelineMs();
  while (HeardNowMs() < 250) SleepMs(5);
  const int32_t t = ReadFrameTimelineMs();
  ASSERT_TRUE(FrameWaitsForCut()) << "read " << t;
  EXPECT_EQ(t, 700);
}
