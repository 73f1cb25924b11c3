// The millisecond clock: the platform's 32-bit tick counter (ReadWallClockMs), or the
// fixed-step source that makes offline runs repeatable.
//
// Units: milliseconds (uint32_t readings, wrapping at 2^32 like the system timer);
// frames per second for the fixed step.
#include "sync/clock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Weight of the newest pass in the smoothed pass duration: a few frames' memory, so one
// slow frame does not shift the next one much.
constexpr double PassLeadWeight = 0.25;
// A pass longer than this (loading, a pause, a jump) says nothing of the next one.
constexpr uint64_t MaxPassLeadUs = 250000;
// The music is read for the middle of a frame's time on screen.
constexpr double FrameOnScreenHalf = 0.5;
constexpr double UsPerMs = 1000.0;
// A frame waits for its cut at most this long, whatever the music says (a stalled stream):
// a frame's time on screen and the early margin below, each up to one long pass.
constexpr uint64_t MaxCutWaitUs = 2 * MaxPassLeadUs;
// The frame that shows a cut is chosen this many standard deviations of the pass duration
// early: a pass that then runs long still reaches the screen by the beat (one that does not
// waits for it).
constexpr double CutLeadSpreads = 1.5;
// Or, if that is more, by as much as the 95th percentile of the recent passes runs past
// their mean: on a busy machine single passes run several times their length now and then,
// a tail the deviation of the last few passes does not show.
constexpr double CutLeadQuantile = 0.95;
constexpr size_t RecentPassCount = 64;  // about 1.5 s at 40 frames a second, 8 s at 8

struct ClockState {
  bool fixedStep = false;
  MusicOutputPoll musicPoll = nullptr;  // set: the music source
  MusicFollower music;
  int32_t heldTimelineMs = 0;           // the music source's reading while held
  double passLeadUs = 0;                // smoothed duration of a pass, read ahead by the music source
  double passSquareUs2 = 0;             // smoothed square of it (us^2)
  std::array<double, RecentPassCount> recentPassUs{};  // the last passes, oldest overwritten first
  size_t recentPassesNoted = 0;
  std::span<const int32_t> pictureCuts;  // ascending timeline ms
  bool cutPending = false;              // the coming frame shows pendingCutMs first
  int32_t pendingCutMs = 0;
  int32_t lastFrameMs = 0;              // the reading of the last frame drawn: cuts up to it are shown
  int32_t fromMs = 0;
  int32_t framesPerSecond = 0;
  int64_t frameIndex = 0;
  // Readings are the source's minus holdOffset, the time spent held; while held they
  // stay at heldReading.
  bool held = false;
  uint32_t heldReading = 0;
  uint32_t holdOffset = 0;
  uint32_t timelineOrigin = 0;  // the reading at timeline 0 ms
};
ClockState Clock;

// How long a frame stays on screen, for the frame a cut falls into: passes follow one
// another, so a frame stays one pass; a cut falls into a long frame more often than into a
// short one, so it is the mean weighted by length, mean(d^2) / mean(d) (us).
double FrameOnScreenUs() { return Clock.passLeadUs > 0 ? Clock.passSquareUs2 / Clock.passLeadUs : 0.0; }

// The standard deviation of the pass duration (us).
double PassSpreadUs() {
  return std::sqrt(std::max(0.0, Clock.passSquareUs2 - Clock.passLeadUs * Clock.passLeadUs));
}

// How far a pass may run past the mean that the frame of a cut allows for (us).
double CutMarginUs() {
  const size_t count = std::min(Clock.recentPassesNoted, RecentPassCount);
  double tailUs = 0;
  if (count > 0) {
    std::array<double, RecentPassCount> passes = Clock.recentPassUs;
    const auto quantile = passes.begin() + static_cast<ptrdiff_t>(CutLeadQuantile * static_cast<double>(count - 1));
    std::nth_element(passes.begin(), quantile, passes.begin() + static_cast<ptrdiff_t>(count));
    tailUs = *quantile - Clock.passLeadUs;
  }
  return std::max(CutLeadSpreads * PassSpreadUs(), tailUs);
}

uint32_t ReadSourceMs() {
  if (!Clock.fixedStep) return ReadWallClockMs();
  // from + floor(k * 1000 / fps), in 64 bits so long runs at high rates cannot overflow.
  int64_t ms = Clock.fromMs + Clock.frameIndex * 1000 / Clock.framesPerSecond;
  return static_cast<uint32_t>(ms);
}

// The frame read at `t` is on screen for the music from t - f/2 to t + f/2, if its pass
// takes the mean time. The first cut no frame has shown yet, if it comes before the end of
// that stretch taken a margin later against long passes, is shown by this frame from the
// moment it is heard, for about one frame. A cut already passed (a pass ran longer than the
// frames before) is shown by this frame as soon as it is drawn: late, never early, and never
// skipped, which would put it on screen with whatever frame reaches past it first.
int32_t ChooseFrameCut(int32_t t) {
  const double frameMs = FrameOnScreenUs() / UsPerMs;
  const double marginMs = CutMarginUs() / UsPerMs;
  const double appearsMs = t + marginMs - FrameOnScreenHalf * frameMs;
  const auto cut = std::upper_bound(Clock.pictureCuts.begin(), Clock.pictureCuts.end(), Clock.lastFrameMs);
  if (cut == Clock.pictureCuts.end() || *cut > appearsMs + frameMs) return t;
  const double shownMs = *cut + FrameOnScreenHalf * frameMs;
  Clock.music.HoldAtLeast(shownMs);
  Clock.cutPending = true;
  Clock.pendingCutMs = *cut;
  return std::max(t, static_cast<int32_t>(std::floor(shownMs)));
}

}  // namespace

uint32_t ReadClockMs() {
  if (Clock.held) return Clock.heldReading;
  return ReadSourceMs() - Clock.holdOffset;
}

void ResetClock() { Clock = ClockState{}; }

void SetPictureCuts(std::span<const int32_t> cuts) { Clock.pictureCuts = cuts; }

void UseFixedStepClock(int32_t fromMs, int32_t framesPerSecond) {
  Clock.fixedStep = framesPerSecond > 0;
  Clock.fromMs = fromMs;
  Clock.framesPerSecond = framesPerSecond;
  Clock.frameIndex = 0;
  Clock.held = false;
  Clock.holdOffset = 0;
}

bool FixedStepClockActive() { return Clock.fixedStep; }

void AdvanceFixedStepClock() {
  if (Clock.fixedStep) ++Clock.frameIndex;
}

int64_t FixedStepFrameIndex() { return Clock.frameIndex; }

void UseMusicClock(MusicOutputPoll poll) {
  Clock.musicPoll = poll;
  Clock.music = MusicFollower{};
}

bool MusicClockActive() { return Clock.musicPoll != nullptr; }

void NotePassDurationUs(uint64_t us) {
  if (us > MaxPassLeadUs) return;
  const double duration = static_cast<double>(us);
  Clock.passLeadUs += PassLeadWeight * (duration - Clock.passLeadUs);
  Clock.passSquareUs2 += PassLeadWeight * (duration * duration - Clock.passSquareUs2);
  Clock.recentPassUs[Clock.recentPassesNoted++ % RecentPassCount] = duration;
}

void PauseClock() {
  if (Clock.held) return;
  if (Clock.musicPoll) Clock.heldTimelineMs = ReadTimelineMs();
  Clock.heldReading = ReadClockMs();
  Clock.held = true;
}

void ResumeClock() {
  if (!Clock.held) return;
  Clock.holdOffset = ReadSourceMs() - Clock.heldReading;
  Clock.held = false;
  // The music goes on from where it was paused; what was mixed before is no guide.
  if (Clock.musicPoll) Clock.music.Restart(Clock.heldTimelineMs, ReadWallClockUs());
}

bool ClockPaused() { return Clock.held; }

void StartTimelineAt(int32_t timelineMs) {
  Clock.timelineOrigin = ReadClockMs() - static_cast<uint32_t>(timelineMs);
  // A jump shows its own picture at once: no cut before or at it is waited for.
  Clock.lastFrameMs = timelineMs;
  if (Clock.musicPoll) {
    Clock.heldTimelineMs = timelineMs;
    Clock.music.Restart(timelineMs, ReadWallClockUs());
  }
}

int32_t ReadTimelineMs() {
  if (!Clock.musicPoll) return static_cast<int32_t>(ReadClockMs() - Clock.timelineOrigin);
  if (Clock.held) return Clock.heldTimelineMs;
  HeardMusic report;
  for (MusicOutputState state; (state = Clock.musicPoll(report)) != MusicOutputState::Waiting;) {
    if (state == MusicOutputState::Lost) {
      Clock.music.LoseOutput();
      break;
    }
    Clock.music.Report(report);
  }
  // The music as heard halfway through the frame's time on screen (see NotePassDurationUs).
  const uint64_t seenAtUs =
      ReadWallClockUs() + static_cast<uint64_t>(Clock.passLeadUs + FrameOnScreenHalf * FrameOnScreenUs());
  return static_cast<int32_t>(std::floor(Clock.music.ReadMs(seenAtUs)));
}

int32_t ReadFrameTimelineMs() {
  Clock.cutPending = false;
  int32_t t = ReadTimelineMs();
  if (Clock.musicPoll && !Clock.held && !Clock.pictureCuts.empty()) t = ChooseFrameCut(t);
  Clock.lastFrameMs = std::max(Clock.lastFrameMs, t);
  return t;
}

bool FrameWaitsForCut() { return Clock.cutPending; }

uint64_t WaitForFrameCut() {
  if (!Clock.cutPending) return 0;
  Clock.cutPending = false;
  uint64_t heardUs = 0;
  if (!Clock.music.HeardAtUs(Clock.pendingCutMs, heardUs)) return 0;
  const uint64_t startUs = ReadWallClockUs();
  const uint64_t untilUs = std::min(heardUs, startUs + MaxCutWaitUs);
  uint64_t nowUs = startUs;
  for (; nowUs < untilUs; nowUs = ReadWallClockUs())
    SleepMs(static_cast<uint32_t>(std::max<uint64_t>(1, (untilUs - nowUs) / static_cast<uint64_t>(UsPerMs))));
  return nowUs - startUs;
}
