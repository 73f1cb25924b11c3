#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/music_follower.h"

namespace {

constexpr uint64_t UsPerMs = 1000;
constexpr double BufferMs = 92.88;       // 4096 frames at 44100 Hz
constexpr uint64_t LatencyUs = 92880;    // a buffer is heard once the one before it has played
constexpr uint64_t StartUs = 5000000;    // an arbitrary wall time for the music's start

// An audio output that plays the music from `fromMs` at real speed from `startUs`, mixing
// each buffer one buffer ahead; `lateUs(k)` is how late the mixing thread runs for buffer k,
// and `stallAtMs`/`stallUs` a stretch where the output stops and then goes on.
struct Output {
  double fromMs = 0;
  uint64_t startUs = StartUs;
  uint64_t (*lateUs)(int) = [](int) -> uint64_t { return 0; };
  double stallAtMs = 1e12;
  uint64_t stallUs = 0;

  HeardMusic Buffer(int k) const {
    const double start = fromMs + k * BufferMs;
    uint64_t mixedAt = startUs + static_cast<uint64_t>(k * BufferMs * UsPerMs) + lateUs(k);
    if (start >= stallAtMs) mixedAt += stallUs;
    return {start, start + BufferMs, mixedAt, mixedAt + LatencyUs};
  }
  // What is heard at wall time `us`, in music milliseconds.
  double HeardMs(uint64_t us) const {
    double ms = fromMs + (static_cast<double>(us) - startUs - LatencyUs) / UsPerMs;
    if (ms > stallAtMs) ms = std::max(stallAtMs, ms - stallUs / static_cast<double>(UsPerMs));
    return ms;
  }
};

// Runs the follower over `output` up to `untilUs`, reading every 16.7 ms; returns the
// largest distance from what is heard after `settleUs` and checks that readings never go back.
double Follow(MusicFollower& follower, const Output& output, uint64_t untilUs, uint64_t settleUs) {
  double worst = 0, previous = -1e9;
  int next = 0;
  for (uint64_t now = output.startUs; now < untilUs; now += 16667) {
    while (output.Buffer(next).mixedAtUs <= now) follower.Report(output.Buffer(next++));
    const double reading = follower.ReadMs(now);
    EXPECT_GE(reading, previous) << "went back at " << now;
    previous = reading;
    if (now >= settleUs) worst = std::max(worst, std::fabs(reading - output.HeardMs(now)));
  }
  return worst;
}

TEST(MusicFollower, HoldsAtTheStartUntilTheMusicIsHeardThenFollowsIt) {
  MusicFollower follower;
  Output output;
  output.fromMs = 30000;
  follower.Restart(30000, output.startUs - 500 * UsPerMs);  // the stream took half a second to start
  EXPECT_EQ(follower.ReadMs(output.startUs), 30000);
  EXPECT_LT(Follow(follower, output, output.startUs + 10000000, output.startUs + LatencyUs), 1.0);
}

TEST(MusicFollower, LateMixingDoesNotMoveThePicture) {
  struct Case {
    const char* name;
    uint64_t (*lateUs)(int);
  } cases[] = {
      {"every other buffer 40 ms late", [](int k) -> uint64_t { return k % 2 ? 40000 : 0; }},
      {"random lateness up to 60 ms", [](int k) -> uint64_t { return (k * 7919u % 61u) * 1000; }},
      {"a run of late buffers", [](int k) -> uint64_t { return k >= 50 && k < 60 ? 70000 : 0; }},
  };
  for (const Case& c : cases) {
    MusicFollower follower;
    Output output;
    output.lateUs = c.lateUs;
    follower.Restart(0, output.startUs);
    // At worst the least late report of a second: a few milliseconds.
    EXPECT_LT(Follow(follower, output, output.startUs + 20000000, output.startUs + LatencyUs), 10.0) << c.name;
  }
}

TEST(MusicFollower, AStalledOutputHoldsThePictureWhichThenFollowsAgain) {
  MusicFollower follower;
  Output output;
  output.stallAtMs = 5000;
  output.stallUs = 400 * UsPerMs;
  follower.Restart(0, output.startUs);
  // While the output stands, readings stop at the music mixed so far; once it plays again they
  // follow what is heard within the second the earliest report is kept.
  const uint64_t resumedUs = output.startUs + 5400 * UsPerMs;
  Follow(follower, output, resumedUs, UINT64_MAX);
  EXPECT_LE(follower.ReadMs(resumedUs), 5000 + BufferMs + 1);
  MusicFollower again;
  again.Restart(0, output.startUs);
  EXPECT_LT(Follow(again, output, output.startUs + 20000000, resumedUs + 2000000), 2.0);
}

TEST(MusicFollower, ReportsFromBeforeARestartAreIgnored) {
  MusicFollower follower;
  Output before;
  follower.Restart(0, before.startUs);
  for (int k = 0; k < 20; ++k) follower.Report(before.Buffer(k));
  const uint64_t jumpUs = before.startUs + 2000 * UsPerMs;
  follower.Restart(60000, jumpUs);  // a jump back in the timeline...
  follower.Report(before.Buffer(20));  // ...and a buffer mixed before it
  EXPECT_EQ(follower.ReadMs(jumpUs + 300 * UsPerMs), 60000);
  Output after;
  after.fromMs = 60000;
  after.startUs = jumpUs + 10 * UsPerMs;
  EXPECT_LT(Follow(follower, after, after.startUs + 5000000, after.startUs + LatencyUs), 1.0);
}

TEST(MusicFollower, ALostOutputLeavesTheWallClockFromWhereItStood) {
  MusicFollower follower;
  Output output;
  follower.Restart(0, output.startUs);
  for (int k = 0; k < 40; ++k) follower.Report(output.Buffer(k));
  const uint64_t lostUs = output.startUs + 10000 * UsPerMs;  // long after the last report
  const double stood = follower.ReadMs(lostUs);
  EXPECT_LE(stood, 40 * BufferMs);
  follower.LoseOutput();
  EXPECT_DOUBLE_EQ(follower.ReadMs(lostUs), stood);
  EXPECT_DOUBLE_EQ(follower.ReadMs(lostUs + 1234 * UsPerMs), stood + 1234);
  // A jump goes on with the wall clock too.
  follower.Restart(90000, lostUs + 2000 * UsPerMs);
  EXPECT_DOUBLE_EQ(follower.ReadMs(lostUs + 2500 * UsPerMs), 90500);
}

TEST(MusicFollower, AnEarlierTargetIsApproachedByAFewPercentOfElapsedTime) {
  MusicFollower follower;
  Output output;
  output.lateUs = [](int k) -> uint64_t { return k < 4 ? 40000 : 0; };  // the first four ran late
  follower.Restart(0, output.startUs);
  for (int k = 0; k < 4; ++k) follower.Report(output.Buffer(k));
  const uint64_t t0 = output.Buffer(4).mixedAtUs;
  const double before = follower.ReadMs(t0);
  EXPECT_NEAR(before, output.HeardMs(t0) - 40, 0.5);
  // A buffer on time: the picture catches up by at most 5 % of the time elapsed, never jumps.
  follower.Report(output.Buffer(4));
  const double after = follower.ReadMs(t0 + 100 * UsPerMs);
  EXPECT_GT(after - before, 100.0);
  EXPECT_LE(after - before, 105.0 + 1e-9);
}

}  // namespace
