#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "sync/music_follower.h"

namespace {

constexpr uint64_t UsPerMs = 1000;
constexpr uint64_t PassUs = 16667;        // the main loop asks once a pass
constexpr double QueueMs = 250;           // handed over ahead of what is heard
constexpr uint64_t StartUs = 5000000;     // an arbitrary wall time for the music's start

// A sound server that plays the music from `fromMs` at real speed from `startUs`. A stall
// stops it for `stallUs` once `stallAtMs` is heard (it then plays on from there, late for
// good); `lateUs(k)` is how late the main thread notes the time of report k.
struct Server {
  double fromMs = 0;
  uint64_t startUs = StartUs;
  double stallAtMs = 1e12;
  uint64_t stallUs = 0;
  uint64_t (*lateUs)(int) = [](int) -> uint64_t { return 0; };

  // What is heard at wall time `us`, in music milliseconds.
  double HeardMs(uint64_t us) const {
    double ms = fromMs + (static_cast<double>(us) - static_cast<double>(startUs)) / UsPerMs;
    if (ms > stallAtMs) ms = std::max(stallAtMs, ms - static_cast<double>(stallUs) / UsPerMs);
    return ms;
  }
  HeardMusic Report(int k, uint64_t us) const {
    const double heard = HeardMs(us);
    return {heard, heard + QueueMs, us, us + lateUs(k)};
  }
};

// Runs the follower over `server` up to `untilUs`, a report and a reading every pass; returns
// the largest distance from what is heard after `settleUs` and checks that readings never go back.
double Follow(MusicFollower& follower, const Server& server, uint64_t fromUs, uint64_t untilUs, uint64_t settleUs) {
  double worst = 0, previous = -1e9;
  int k = 0;
  for (uint64_t now = fromUs; now < untilUs; now += PassUs) {
    if (now >= server.startUs) follower.Report(server.Report(k++, now));
    const double reading = follower.ReadMs(now);
    EXPECT_GE(reading, previous) << "went back at " << now;
    previous = reading;
    if (now >= settleUs) worst = std::max(worst, std::fabs(reading - server.HeardMs(now)));
  }
  return worst;
}

TEST(MusicFollower, HoldsAtTheStartUntilTheMusicIsHeardThenFollowsIt) {
  MusicFollower follower;
  Server server;
  server.fromMs = 30000;
  const uint64_t askedUs = server.startUs - 500 * UsPerMs;  // the stream took half a second to start
  follower.Restart(30000, askedUs);
  EXPECT_EQ(follower.ReadMs(server.startUs - 1), 30000);
  EXPECT_LT(Follow(follower, server, askedUs, server.startUs + 10000000, server.startUs + PassUs), 1.0);
}

TEST(MusicFollower, ReportsNotedLateDoNotMoveThePicture) {
  struct Case {
    const char* name;
    uint64_t (*lateUs)(int);
  } cases[] = {
      {"every other report 15 ms late", [](int k) -> uint64_t { return k % 2 ? 15000 : 0; }},
      {"random lateness up to 30 ms", [](int k) -> uint64_t { return (k * 7919u % 31u) * 1000; }},
      {"a run of late reports", [](int k) -> uint64_t { return k >= 50 && k < 60 ? 30000 : 0; }},
  };
  for (const Case& c : cases) {
    MusicFollower follower;
    Server server;
    server.lateUs = c.lateUs;
    follower.Restart(0, server.startUs);
    EXPECT_LT(Follow(follower, server, server.startUs, server.startUs + 20000000, server.startUs + PassUs), 3.0)
        << c.name;
  }
}

TEST(MusicFollower, AfterAStallThePictureFollowsTheMusicWithinHalfASecond) {
  for (const uint64_t stallMs : {30, 100, 500, 2000}) {
    MusicFollower follower;
    Server server;
    server.stallAtMs = 5000;
    server.stallUs = stallMs * UsPerMs;
    follower.Restart(0, server.startUs);
    const uint64_t resumedUs = server.startUs + (5000 + stallMs) * UsPerMs;
    EXPECT_LT(Follow(follower, server, server.startUs, server.startUs + 20000000, resumedUs + 500000), 1.0)
        << stallMs << " ms stall";
  }
}

TEST(MusicFollower, ReportsFromBeforeARestartAreIgnored) {
  MusicFollower follower;
  Server before;
  follower.Restart(0, before.startUs);
  const uint64_t jumpUs = before.startUs + 2000 * UsPerMs;
  Follow(follower, before, before.startUs, jumpUs, UINT64_MAX);
  follower.Restart(60000, jumpUs);           // a jump back in the timeline...
  follower.Report(before.Report(0, jumpUs - 1));  // ...and a report taken before it
  EXPECT_EQ(follower.ReadMs(jumpUs + 100 * UsPerMs), 60000);
  Server after;
  after.fromMs = 60000;
  after.startUs = jumpUs + 250 * UsPerMs;  // the jump is heard once the queue has played
  EXPECT_LT(Follow(follower, after, jumpUs, after.startUs + 5000000, after.startUs + PassUs), 1.0);
}

TEST(MusicFollower, ALostOutputLeavesTheWallClockFromWhereItStood) {
  MusicFollower follower;
  Server server;
  follower.Restart(0, server.startUs);
  const uint64_t lastUs = server.startUs + 1000 * UsPerMs;
  Follow(follower, server, server.startUs, lastUs, UINT64_MAX);
  const uint64_t lostUs = server.startUs + 10000 * UsPerMs;  // long after the last report
  const double stood = follower.ReadMs(lostUs);
  EXPECT_LE(stood, 1000 + QueueMs);
  follower.LoseOutput();
  EXPECT_DOUBLE_EQ(follower.ReadMs(lostUs), stood);
  EXPECT_DOUBLE_EQ(follower.ReadMs(lostUs + 1234 * UsPerMs), stood + 1234);
  // A jump goes on with the wall clock too.
  follower.Restart(90000, lostUs + 2000 * UsPerMs);
  EXPECT_DOUBLE_EQ(follower.ReadMs(lostUs + 2500 * UsPerMs), 90500);
}

TEST(MusicFollower, ASmallDifferenceIsApproachedByAFewPercentOfElapsedTime) {
  MusicFollower follower;
  Server server;
  follower.Restart(0, server.startUs);
  Follow(follower, server, server.startUs, server.startUs + 1000 * UsPerMs, UINT64_MAX);
  const double before = follower.ReadMs(server.startUs + 1000 * UsPerMs);
  // The server now says the music is heard 15 ms earlier: the picture catches up by at most
  // 5 % of the time elapsed, never jumps.
  HeardMusic earlier = server.Report(1, server.startUs + 1000 * UsPerMs);
  earlier.startMs += 15;
  follower.Report(earlier);
  const double after = follower.ReadMs(server.startUs + 1100 * UsPerMs);
  EXPECT_GT(after - before, 100.0);
  EXPECT_LE(after - before, 105.0 + 1e-9);
}

}  // namespace
