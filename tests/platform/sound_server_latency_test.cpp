#include "platform/sound_server_latency.h"

#include <gtest/gtest.h>

// An idle device's first answers fall from most of a second to its settled latency; none of
// them may reach the picture, or it holds and then jumps forward at the start.
TEST(LatencyFigure, StaysUnknownUntilTwoAnswersInARowAgree) {
  LatencyFigure figure;
  for (uint64_t device : {870000, 744000, 618000, 492000, 261000, 86000}) {
    figure.Add(113000, device);
    EXPECT_EQ(figure.Us(), 0u) << device;
  }
  figure.Add(113000, 80000);
  EXPECT_EQ(figure.Us(), 113000u + 80000u);
}

// The full queue counts (a new buffer waits behind all of it); the device's cycle counts
// on average; answers older than the window are forgotten.
TEST(LatencyFigure, IsTheLargestQueuePlusTheMeanDeviceLatency) {
  LatencyFigure figure;
  figure.Add(113000, 10000);
  figure.Add(104000, 20000);  // settles here
  figure.Add(95000, 30000);
  EXPECT_EQ(figure.Us(), 104000u + 25000u);
  for (size_t i = 0; i < LatencyFigure::Window; ++i) figure.Add(50000, 2000);
  EXPECT_EQ(figure.Us(), 50000u + 2000u);
}
