#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <string>
#include <vector>

#include "app/playback.h"
#include "common/gl_test_context.h"
#include "sync/clock.h"
#include "platform/display.h"
#include "platform/desktop/key_codes.h"
#include "platform/key_queue.h"
#include "segments/timeline.h"
#include "segments/timeline_pass.h"
#include "sound/sound_player.h"

namespace {

TEST(PlaybackKeys, PageDownAndPageUpLandOnTheFirstDrawnMillisecondOfASegment) {
  struct Case {
    int32_t t;
    int32_t next;
    int32_t previous;
  } cases[] = {
      {0, 7501, 0},               // in the first segment there is no previous one
      {7500, 7501, 0},            // a gap belongs to the segment before it
      {7501, 9601, 0},
      {30000, 62500, 25001},      // terrain flight: next is the first replay (inclusive start)
      {62500, 65650, 25501},
      {100000, 124801, 75101},
      {192267, TimelineEndMs, 183834},  // past the last segment: the end of the timeline
      {200699, TimelineEndMs, 183834},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("t = " + std::to_string(c.t));
    EXPECT_EQ(NextSegmentStartMs(c.t), c.next);
    EXPECT_EQ(PreviousSegmentStartMs(c.t), c.previous);
  }
  // Every start found is a millisecond its segment draws and the one before it does not.
  for (int32_t t = 0; t < TimelineEndMs; t = NextSegmentStartMs(t)) {
    const int row = FindSegmentRow(t);
    ASSERT_GE(row, 0) << t;
    if (t > 0) {
      EXPECT_NE(FindSegmentRow(t - 1), row) << t;
    }
  }
}

TEST(PlaybackKeys, FrameStepsAreSixtiethsOfASecondRoundedDown) {
  struct Case {
    int32_t base, steps, expected;
  } cases[] = {
      {1000, 0, 1000}, {1000, 1, 1016}, {1000, 2, 1033}, {1000, 3, 1050}, {1000, 60, 2000},
      {1000, -1, 983}, {1000, -3, 950}, {1000, -60, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameStepMs(c.base, c.steps), c.expected) << c.base << " " << c.steps;
}

// The main loop's passes without the show's drawing, on the fixed-step clock at 60 frames
// per second, started at StartMs: keys go in through the key queue as the window's pump
// puts them, and each pass's time is what the quit line would print.
class PlaybackPasses : public ::testing::Test {
 protected:
  static constexpr int32_t StartMs = 100000;
  static constexpr int32_t Fps = 60;

  void SetUp() override {
    static GlTestContext context(64, 48);
    ASSERT_TRUE(context.ok());
    UseChosenSize(context.width(), context.height());
    DisableSound();
  }

  void Start(int32_t startMs = StartMs) {
    ResetClock();
    ResetKeyQueue();
    UseFixedStepClock(0, Fps);
    StartPlayback(TimelineEndMs);
    StartTimelineAt(startMs);
    Pass();
  }

  // A show pass of RunOnePass without the drawing: a paused pass with nothing new to draw
  // takes the next keys.
  static void Pass() {
    if (!BeginPlaybackPass()) return;
    BeginPass(ReadTimelineMs());
    EndPlaybackPass();
    AdvanceFixedStepClock();
  }
  static void Press(const std::vector<int32_t>& keys, int passes = 1) {
    for (int32_t key : keys) QueueKeyPress(key, false);
    for (int i = 0; i < passes; ++i) Pass();
  }
};

// From a pause at 100016 ms (one frame after the start), two passes after each key.
TEST_F(PlaybackPasses, EachKeyDoesItsOwnThing) {
  const struct {
    const char* name;
    int32_t key;
    int32_t timelineMs;
    bool paused;
  } cases[] = {
      {"Space resumes", SDLK_SPACE, 100033, false},
      {"Left", SDLK_LEFT, 95016, true},
      {"Right", SDLK_RIGHT, 105016, true},
      {"Page Up: the previous segment's start", SDLK_PAGEUP, 75101, true},
      {"Page Down: the next segment's start", SDLK_PAGEDOWN, 124801, true},
      {"Home", SDLK_HOME, 0, true},
      {"comma: a frame back", SDLK_COMMA, 99999, true},
      {"period: a frame on", SDLK_PERIOD, 100032, true},
      {"F1: the status line only", SDLK_F1, 100016, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Press({SDLK_SPACE});
    ASSERT_TRUE(ClockPaused());
    ASSERT_EQ(TimelineMs, 100016);
    Press({c.key}, 2);
    EXPECT_EQ(TimelineMs, c.timelineMs);
    EXPECT_EQ(ClockPaused(), c.paused);
  }
}

// A frame step counts from the frame the pause holds, whether or not a jump came before.
TEST_F(PlaybackPasses, AStepAfterAPauseDrawsOneFrameOnFromThePausedFrame) {
  const struct {
    const char* name;
    std::vector<int32_t> before;  // keys pressed while playing
    int32_t pausedAt;
  } cases[] = {
      {"playing since the start", {}, 100066},
      {"playing since a jump", {SDLK_RIGHT}, 105050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Press(c.before);
    Press({}, 2);
    Press({SDLK_SPACE});
    ASSERT_EQ(TimelineMs, c.pausedAt);
    Press({SDLK_PERIOD});
    EXPECT_EQ(TimelineMs, c.pausedAt + 16);
    Press({SDLK_PERIOD});
    EXPECT_EQ(TimelineMs, c.pausedAt + 33);
    EXPECT_TRUE(ClockPaused());
  }
}

// Near the start a jump or a step back is clamped to 0; the steps on count from there.
TEST_F(PlaybackPasses, AStepAfterAMoveClampedToTheStartCountsFromZero) {
  const struct {
    const char* name;
    std::vector<int32_t> keys;  // pressed while paused, each drawn before the next
  } cases[] = {
      {"Left within 5 s of the start", {SDLK_LEFT}},
      {"comma at the start", {SDLK_HOME, SDLK_COMMA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(SeekStepMs / 2);
    Press({SDLK_SPACE});
    for (int32_t key : c.keys) Press({key}, 2);
    ASSERT_EQ(TimelineMs, 0);
    Press({SDLK_PERIOD});
    EXPECT_EQ(TimelineMs, 16);
    Press({SDLK_PERIOD});
    EXPECT_EQ(TimelineMs, 33);
    EXPECT_TRUE(ClockPaused());
  }
}

}  // namespace
