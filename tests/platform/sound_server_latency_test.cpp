#include "platform/sound_server_latency.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t BufferUs = 185760;  // 8192 frames at 44100 Hz
constexpr double BufferMs = 185.76;

// Buffers of music handed over every BufferUs from 1 s on, serial 1; buffer k ends at
// music (k + 1) buffers. An answer asked `afterUs` past buffer k's hand-over.
struct Stream {
  ServerOrigin origin;
  int next = 0;
  void Buffer(uint32_t serial = 1, bool music = true) {
    origin.NoteBuffer(1000000 + next * BufferUs, music, (next + 1) * BufferMs, serial);
    ++next;
  }
  void Answer(uint64_t afterUs, uint64_t roundTripUs, uint64_t heardAfterUs) {
    const uint64_t asked = 1000000 + (next - 1) * BufferUs + afterUs;
    origin.NoteAnswer({asked, asked + roundTripUs, heardAfterUs});
  }
  double Origin(uint32_t serial = 1) const {
    double ms = -1.0;
    return origin.OriginMs(serial, ms) ? ms : -1.0;
  }
};

// An idle device's first answers fall from most of a second to its settled latency; none of
// them may reach the picture, or it holds and then jumps forward at the start.
TEST(ServerOrigin, StaysUnknownUntilTwoAnswersInARowAgree) {
  Stream stream;
  for (uint64_t device : {870000, 744000, 618000, 492000, 261000, 86000}) {
    stream.Buffer();
    stream.Answer(50000, 1000, 150000 + device);
    EXPECT_EQ(stream.Origin(), -1.0) << device;
  }
  stream.Buffer();
  stream.Answer(50000, 1000, 150000 + 80000);
  // Buffer 6 (ends at 7 buffers) handed over at 1 s + 6 buffers; the answer came 51 ms later.
  EXPECT_NEAR(stream.Origin(), 1000.0 + 6 * BufferMs + 51.0 + 230.0 - 7 * BufferMs, 1e-6);
}

// The end of the last buffer handed over is heard heardAfterUs after the answer, whatever
// the phase of the question between two buffers.
TEST(ServerOrigin, TheLastBufferHandedOverIsHeardAfterTheServersQueue) {
  Stream stream;
  stream.Buffer();
  stream.Answer(20000, 1000, 300000);
  stream.Buffer();
  stream.Answer(150000, 1000, 170000);  // asked 130 ms later in the cycle: 130 ms less queued
  const double expected = 1000.0 + BufferMs + 151.0 + 170.0 - 2 * BufferMs;
  EXPECT_NEAR(stream.Origin(), expected, 1e-6);
  EXPECT_NEAR(expected, 1000.0 + 21.0 + 300.0 - BufferMs, 1e-6);  // both answers say the same
}

// Answers that cannot say which music they speak of are not believed; the origin belongs to
// one start or seek of the music and is gone with a pause's silence.
TEST(ServerOrigin, IgnoresAnswersItCannotPlaceAndForgetsOnSeekOrSilence) {
  struct Case {
    const char* name;
    uint64_t afterUs;
    uint64_t roundTripUs;
  } ignored[] = {
      {"asked while the buffer may still be on its way", ServerOrigin::HandOverUs - 1000, 1000},
      {"answered too slowly", 50000, ServerOrigin::MaxRoundTripUs + 1000},
  };
  for (const Case& c : ignored) {
    Stream stream;
    stream.Buffer();
    stream.Answer(50000, 1000, 200000);
    stream.Buffer();
    stream.Answer(c.afterUs, c.roundTripUs, 200000);
    EXPECT_EQ(stream.Origin(), -1.0) << c.name;
  }

  Stream stream;
  for (int i = 0; i < 2; ++i) {
    stream.Buffer();
    stream.Answer(50000, 1000, 200000);
  }
  ASSERT_GT(stream.Origin(), 0.0);
  EXPECT_EQ(stream.Origin(2), -1.0) << "another serial";
  stream.Buffer(1, false);
  stream.Answer(50000, 1000, 200000);  // speaks of silence
  EXPECT_EQ(stream.Origin(), -1.0) << "after silence";
  stream.Buffer(2);
  stream.Answer(50000, 1000, 200000);
  EXPECT_GT(stream.Origin(2), 0.0) << "settled once, a seek needs one answer";
}

}  // namespace
