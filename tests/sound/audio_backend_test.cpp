// The sound player on the program's own audio back-end with the dummy output: a short
// MP3 tone (tone.mp3 beside this file, 0.4 s) plays, its position advances, it can be
// moved, and it starts again after its end.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "sound/sound_player.h"

namespace {

constexpr uint32_t BytesPerMs = 176;  // 176.4 in 16-bit stereo at 44100 Hz, rounded down

TEST(AudioBackendTest, Mp3StreamPlaysAdvancesAndRepeats) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SetAudioBackend(nullptr);
  ASSERT_EQ(SoundInit(0), SoundInitOk);
  SetPlayMode(1);

  const std::string tone = (std::filesystem::path(__FILE__).parent_path() / "tone.mp3").string();
  ASSERT_EQ(AddStreamFile(tone), 0);
  ASSERT_TRUE(PlayStream(0));

  // Poll as the main loop would, until the position has gone up and then back to the start.
  uint32_t highest = 0, level = 0;
  bool restarted = false;
  for (int pass = 0; pass < 400 && !restarted; ++pass) {
    SDL_Delay(5);
    SoundUpdate();
    const uint32_t position = MusicPosition();
    level = std::max(level, MusicLevel() & 0xFFFF);
    restarted = highest > 0 && position < highest / 2;
    highest = std::max(highest, position);
  }
  EXPECT_GT(highest, 0u);
  EXPECT_EQ(highest % 4, 0u) << "positions count whole stereo frames";
  EXPECT_TRUE(restarted) << "the stream did not start again after its end";
  EXPECT_GT(level, 500u);

  ASSERT_TRUE(SeekCurrentStream(300));
  EXPECT_GE(MusicPosition(), 300 * BytesPerMs);

  // Paused, the position stands still and can still be moved.
  PauseSound();
  const uint32_t paused = MusicPosition();
  SDL_Delay(150);
  EXPECT_EQ(MusicPosition(), paused);
  ASSERT_TRUE(SeekCurrentStream(100));
  const uint32_t moved = MusicPosition();
  EXPECT_GE(moved, 100 * BytesPerMs);
  EXPECT_LT(moved, 150 * BytesPerMs);
  SDL_Delay(150);
  EXPECT_EQ(MusicPosition(), moved);
  ResumeSound();
  SetEaxPreset(2);  // the reverb runs on the audio thread; it must simply not disturb
  SDL_Delay(50);
  SetEaxPreset(-1);

  ASSERT_EQ(AddStreamFile("no-such-music.mp3"), 1);
  EXPECT_FALSE(PlayStream(1));
  EXPECT_EQ(MusicPosition(), 0u);
  SoundFree();
}

}  // namespace
