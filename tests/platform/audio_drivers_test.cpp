// When a mixed buffer is heard: the latency the music clock adds to each buffer's mixing time.
#include "platform/audio_drivers.h"

#include <gtest/gtest.h>

namespace {

constexpr int Rate = 44100;
constexpr int Buffer = 8192;  // 186 ms
constexpr int HalfRequest = 441;  // half of PulseAudio's 20 ms step

struct LatencyCase {
  const char* driver;
  const char* pulseTargetMs;
  int frames;
};

TEST(HeardLatency, IsTheServersQueueTargetLessTheRoomForABufferUnderPulseAudioAndOneBufferElsewhere) {
  const LatencyCase cases[] = {
      {"pulseaudio", "400", 400 * Rate / 1000 - Buffer - HalfRequest},  // 204 ms
      {"pulseaudio", "1000", 1000 * Rate / 1000 - Buffer - HalfRequest},
      {"pulseaudio", "200", Buffer},  // a target under two buffers still holds one ahead
      {"pulseaudio", nullptr, Buffer},
      {"pulseaudio", "", Buffer},
      {"pulseaudio", "400ms", Buffer},
      {"pulseaudio", "-400", Buffer},
      {"pulseaudio", "99999999999", Buffer},
      {"alsa", "400", Buffer},
      {"pipewire", "400", Buffer},
  };
  for (const LatencyCase& c : cases) {
    EXPECT_EQ(HeardLatencyFrames(c.driver, Buffer, Rate, c.pulseTargetMs), c.frames)
        << c.driver << " " << (c.pulseTargetMs ? c.pulseTargetMs : "(unset)");
  }
}

}  // namespace
