/*
 * Tests how key presses are translated, queued and dropped, and how a tap's position becomes a
 * key. The queue tests pass SDL key codes to QueueKeyPress and read the results back through
 * TakeKeyPress, which returns false once nothing is left. The tap test leaves the queue alone and
 * compares what KeyOfTap returns directly.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "platform/desktop/key_codes.h"
#include "platform/key_queue.h"

namespace {

class KeyQueue : public ::testing::Test {
 protected:
  // The queue outlives a single test, so presses left by one would be read first by the next.
  void SetUp() override { ResetKeyQueue(); }
};

TEST_F(KeyQueue, PassesThePlaybackKeysInOrderAndNothingElse) {
  // Four of these codes must leave no entry: a, Return, F11 and Escape. Right alone is queued as a
  // repeat, which shows that the flag stays with its own press.
  const int32_t pressed[] = {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_RIGHT, SDLK_F11, SDLK_PERIOD, SDLK_ESCAPE};
  for (int32_t code : pressed) QueueKeyPress(code, code == SDLK_RIGHT);
  const KeyEvent expected[] = {{KeyPress::Space, false}, {KeyPress::Right, true}, {KeyPress::Period, false}};
  for (const KeyEvent& want : expected) {
    KeyEvent got{};
    ASSERT_TRUE(TakeKeyPress(got));
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.repeat, want.repeat);
  }
  KeyEvent none{};
  EXPECT_FALSE(TakeKeyPress(none));
}

TEST_F(KeyQueue, EachPlaybackKeyIsItsOwnPress) {
  const struct {
    const char* name;
    int32_t code;
    KeyPress key;
  } keys[] = {
      {"Space", SDLK_SPACE, KeyPress::Space},          {"Left", SDLK_LEFT, KeyPress::Left},
      {"Right", SDLK_RIGHT, KeyPress::Right},          {"Page Up", SDLK_PAGEUP, KeyPress::PageUp},
      {"Page Down", SDLK_PAGEDOWN, KeyPress::PageDown}, {"Home", SDLK_HOME, KeyPress::Home},
      {"comma", SDLK_COMMA, KeyPress::Comma},          {"period", SDLK_PERIOD, KeyPress::Period},
      {"F1", SDLK_F1, KeyPress::F1},
  };
  for (const auto& k : keys) {
    // Each press is taken before the next is queued, so a wrong translation is reported under its
    // own name.
    QueueKeyPress(k.code, false);
    KeyEvent got{};
    ASSERT_TRUE(TakeKeyPress(got)) << k.name;
    EXPECT_EQ(got.key, k.key) << k.name;
  }
}

TEST_F(KeyQueue, AFullQueueKeepsTheNewestPresses) {
  // One press more than fits: the oldest Left gives way, the count stays at the capacity and Home
  // comes out last. Had the newest been refused, the last would still be Left.
  for (size_t k = 0; k < KeyQueueCapacity; ++k) QueueKeyPress(SDLK_LEFT, false);
  QueueKeyPress(SDLK_HOME, false);
  size_t taken = 0;
  KeyEvent event{};
  KeyPress last = KeyPress::Left;
  while (TakeKeyPress(event)) {
    ++taken;
    last = event.key;
  }
  EXPECT_EQ(taken, KeyQueueCapacity);
  EXPECT_EQ(last, KeyPress::Home);
}

// The picture's fifths, in a box of its own shape, in a wide box (bars left and right) and in
// a portrait phone's (bars above and below).
TEST(KeyOfTap, TheSideFifthsOfThePictureStepAndTheMiddlePauses) {
  // At 4:3 a box 800 by 300 shows a picture 400 wide starting at x 200. Its fifths are 80 wide, so
  // Left ends at 280 and Right begins at 520. Taps on the side bars count with the nearer fifth,
  // as x 50 and 790 show.
  constexpr double Aspect = 4.0 / 3.0;
  const struct {
    double x, boxWidth, boxHeight;
    KeyPress key;
  } taps[] = {
      {10, 400, 300, KeyPress::Left},  {79, 400, 300, KeyPress::Left},   {81, 400, 300, KeyPress::Space},
      {319, 400, 300, KeyPress::Space}, {321, 400, 300, KeyPress::Right}, {399, 400, 300, KeyPress::Right},
      {50, 800, 300, KeyPress::Left},  {279, 800, 300, KeyPress::Left},  {281, 800, 300, KeyPress::Space},
      {519, 800, 300, KeyPress::Space}, {521, 800, 300, KeyPress::Right}, {790, 800, 300, KeyPress::Right},
      {71, 360, 740, KeyPress::Left},  {73, 360, 740, KeyPress::Space},  {180, 360, 740, KeyPress::Space},
      {290, 360, 740, KeyPress::Right},
  };
  for (const auto& tap : taps) {
    EXPECT_EQ(KeyOfTap(tap.x, tap.boxWidth, tap.boxHeight, Aspect), tap.key)
        << "x " << tap.x << " in " << tap.boxWidth << "x" << tap.boxHeight;
  }
}

}  // namespace
