// The music follower.
//
// Units: milliseconds of music (doubles), microseconds of wall time.
#include "sync/music_follower.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double UsPerMs = 1000.0;
// The reports whose earliest origin is taken: several passes of the main loop, so one
// report taken late (the main thread preempted between asking and noting the time) does not
// move the picture, and short enough to follow a stall of the server well within half a second.
constexpr uint64_t OriginWindowUs = 250000;
// Readings move toward the target origin by at most this fraction of the wall time elapsed:
// 5 % hides the correction from the eye (a frame of 16.7 ms lasts 15.9 to 17.5 ms).
constexpr double OriginSlewPerMs = 0.05;
// A target this far from the origin in use is taken at once (a stall or a jump, which a viewer
// notices anyway); at the slew above, anything nearer is reached within 400 ms.
constexpr double OriginSnapMs = 20.0;

}  // namespace

void MusicFollower::Restart(double timelineMs, uint64_t nowUs) {
  restartUs_ = nowUs;
  following_ = false;
  lastReadingMs_ = timelineMs;
  lastReadUs_ = nowUs;
  mixedEndMs_ = timelineMs;
  recent_.clear();
  // Without the output, the wall clock goes on from here.
  following_ = outputLost_;
  originMs_ = static_cast<double>(nowUs) / UsPerMs - timelineMs;
}

void MusicFollower::Report(const HeardMusic& report) {
  if (outputLost_ || report.mixedAtUs < restartUs_) return;  // music from before the restart
  const double origin = static_cast<double>(report.heardAtUs) / UsPerMs - report.startMs;
  while (!recent_.empty() && recent_.front().heardAtUs + OriginWindowUs < report.heardAtUs) recent_.pop_front();
  recent_.push_back({report.heardAtUs, origin});
  mixedEndMs_ = std::max(mixedEndMs_, report.endMs);
  if (!following_) {
    following_ = true;
    originMs_ = origin;
  }
}

void MusicFollower::LoseOutput() {
  if (outputLost_) return;
  outputLost_ = true;
  rebase_ = true;
}

double MusicFollower::OriginTarget() const {
  double target = recent_.front().originMs;
  for (const Origin& entry : recent_) target = std::min(target, entry.originMs);
  return target;
}

double MusicFollower::ReadMs(uint64_t nowUs) {
  const double elapsedMs = nowUs > lastReadUs_ ? static_cast<double>(nowUs - lastReadUs_) / UsPerMs : 0.0;
  lastReadUs_ = std::max(lastReadUs_, nowUs);
  if (rebase_) {
    // Nothing more will be heard: the readings go on with the wall clock from where they stand.
    rebase_ = false;
    following_ = true;
    originMs_ = static_cast<double>(nowUs) / UsPerMs - lastReadingMs_;
  }
  if (!following_) return lastReadingMs_;
  if (!outputLost_) {
    const double target = OriginTarget();
    const double difference = target - originMs_;
    const double step = OriginSlewPerMs * elapsedMs;
    if (std::fabs(difference) > OriginSnapMs) originMs_ = target;
    else originMs_ += std::clamp(difference, -step, step);
  }
  double reading = static_cast<double>(nowUs) / UsPerMs - originMs_;
  if (!outputLost_) reading = std::min(reading, mixedEndMs_);
  lastReadingMs_ = std::max(lastReadingMs_, reading);
  return lastReadingMs_;
}

void MusicFollower::HoldAtLeast(double ms) { lastReadingMs_ = std::max(lastReadingMs_, ms); }

bool MusicFollower::HeardAtUs(double ms, uint64_t& wallUs) const {
  if (!following_ || outputLost_ || rebase_) return false;
  const double us = (originMs_ + ms) * UsPerMs;
  wallUs = us > 0.0 ? static_cast<uint64_t>(us) : 0;
  return true;
}
