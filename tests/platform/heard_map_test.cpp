// The music heard at an output frame: the server hears what was handed over a queue's length
// earlier, a seek is heard only once the music before it has played, and the end of the
// music is heard only when its last frame is.
#include "platform/desktop/heard_map.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t Second = 44100;

// One second of music from its start (start 1), a seek to 10 s (seek 2) with half a second
// handed over, then the music's end: silence at its last position.
HeardMap HandedOver() {
  HeardMap map;
  for (uint64_t k = 0; k < 10; ++k) map.Note(k * Second / 10, Second / 10, k * Second / 10, 1, true);
  map.Note(Second, Second / 2, 10 * Second, 2, true);
  map.Note(Second + Second / 2, Second, 10 * Second + Second / 2, 2, false);
  return map;
}

TEST(HeardMap, NamesTheMusicOfTheFrameHeardNotOfTheLastHandedOver) {
  struct Case {
    const char* name;
    uint64_t heardFrame;
    uint32_t serial;
    bool advancing;
    bool found;
    uint64_t musicFrame;
  } cases[] = {
      {"the queue ahead of the ear", Second / 4, 1, true, true, Second / 4},
      {"the frame before a seek", Second - 1, 1, true, true, Second - 1},
      {"old music while the seek is on its way", Second - 1, 2, true, false, 0},
      {"the seek heard", Second + 100, 2, true, true, 10 * Second + 100},
      {"the end not heard yet", Second + Second / 2 - 1, 2, false, true, 10 * Second + Second / 2 - 1},
      {"the end heard", Second + Second / 2 + 500, 2, false, true, 10 * Second + Second / 2},
      {"the silence after the end does not advance", Second + Second / 2 + 500, 2, true, false, 0},
  };
  for (const Case& c : cases) {
    HeardMap map = HandedOver();
    uint64_t music = 0;
    EXPECT_EQ(map.Find(c.heardFrame, c.serial, c.advancing, music), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(music, c.musicFrame) << c.name;
    }
  }
}

TEST(HeardMap, StretchesHeardAreForgottenAndLaterOnesStillFound) {
  HeardMap map = HandedOver();
  uint64_t music = 0;
  ASSERT_TRUE(map.Find(Second + 10, 2, true, music));
  EXPECT_FALSE(map.Find(Second / 2, 1, true, music)) << "a stretch already heard past";
  ASSERT_TRUE(map.Find(Second + 20, 2, true, music));
  EXPECT_EQ(music, 10 * Second + 20);
}

}  // namespace
