// The main of every test program. Tests never open a real display or sound card: GL runs
// on SDL's offscreen driver, sound on SDL's dummy driver, and message boxes become their
// standard-error line. Paths the tests need come from the build; a value already in the
// environment wins, so a test can be pointed elsewhere by hand.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("VANTRELLINE_NO_MESSAGE_BOXES", "1", 0);
  setenv("VANTRELLINE_FIXTURES", VANTRELLINE_TEST_FIXTURES_DIR, 0);
  setenv("VANTRELLINE_PLAYER", VANTRELLINE_TEST_PLAYER, 0);
  setenv("VANTRELLINE_DATA_DIR", VANTRELLINE_TEST_DATA_DIR, 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
