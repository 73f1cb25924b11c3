#include <gtest/gtest.h>

#include <string>

#include "app/playback.h"
#include "segments/data_set.h"
#include "segments/segment_schedule.h"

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

}  // namespace
