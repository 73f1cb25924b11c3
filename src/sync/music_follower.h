// The music follower: the timeline of a real-time run with sound, taken from the music as
// it is heard rather than from a free-running timer, so that picture and sound stay in step
// whatever the sound server's buffering, a late start of the stream or a stall of the server.
//
// Each report is the audio output's answer, taken from the sound server's own timing, to
// "which music is heard now": music position `startMs` is heard at `heardAtUs`, and music up
// to `endMs` has been handed over. A report can only be noted late (the main thread was
// preempted between asking and noting the time), never early, so the earliest recent report
// tells best when music position 0 is heard: the follower keeps the smallest such "origin"
// over the last quarter second, slews its own origin toward it by a few percent of the
// elapsed time (frames still advance evenly), and snaps to it when it lies further than a
// viewer would notice (a stall of the server, a seek). Readings never pass the music handed
// over so far and never go back, except by Restart.
//
// Units: music positions and readings in milliseconds of the stream (equal to timeline
// milliseconds); wall times in microseconds on one monotonic clock.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/audio_backend.h"


class MusicFollower {
 public:
  // The music starts (or was moved) at `timelineMs` now: readings hold there until the
  // first report of music mixed after `nowUs` is heard. Earlier reports are ignored.
  void Restart(double timelineMs, uint64_t nowUs);
  void Report(const HeardMusic& report);
  // The output is gone: readings go on with the wall clock from where they stand.
  void LoseOutput();
  double ReadMs(uint64_t nowUs);
  // Readings from now on are at least `ms` (a frame was shown for that music already).
  void HoldAtLeast(double ms);
  // The wall time (microseconds) at which music position `ms` is heard by the origin in use;
  // false while there is none to go by (no report yet, or the output lost).
  bool HeardAtUs(double ms, uint64_t& wallUs) const;

 private:
  struct Origin {
    uint64_t heardAtUs;
    double originMs;  // wall milliseconds at which music position 0 is heard
  };
  double OriginTarget() const;

  uint64_t restartUs_ = 0;
  bool following_ = false;   // a report since the restart
  bool outputLost_ = false;
  bool rebase_ = false;      // the output was lost: the next reading takes the wall clock on
  double originMs_ = 0;      // the origin readings are taken from
  double mixedEndMs_ = 0;    // the end of the music mixed so far
  double lastReadingMs_ = 0;
  uint64_t lastReadUs_ = 0;
  std::deque<Origin> recent_;  // origins of the reports of the last window
};
