/*
 * Checks the quit line's exact text, including its newline and eight decimals.
 */
#include <gtest/gtest.h>

#include "app/main_loop.h"

namespace {

TEST(QuitLine, Format) {
  // The last column is second / timelineMs: 101 / 3 gives 33.66666667. A zero timeline prints
  // zero.
  struct Case {
    int32_t timelineMs;
    uint32_t position, second;
    const char* line;
  } cases[] = {
      {1000, 176400, 176400, "1000 176400 176.40000000\n"},
      {3, 100, 101, "3 100 33.66666667\n"},
      {0, 0, 0, "0 0 0.00000000\n"},
      {0, 5000, 5000, "0 5000 0.00000000\n"},
      {200700, 4294967295u, 4294967295u, "200700 4294967295 21399.93669656\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatQuitLine(c.timelineMs, c.position, c.second), c.line);
  }
}

}  // namespace
