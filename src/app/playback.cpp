// The player's keys over the main loop. The clock is held while paused (clock.h), so
// TimelineMs stays at the frame on screen. A pause begins after the frame drawn in the
// pass that saw the key, so that frame is kept without copying every frame. Every jump
// restores the loaded state before the music and the clock move, so jumps in either
// direction are alike.
#include "app/playback.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/playback_picture.h"
#include "sync/clock.h"
#include "platform/display.h"
#include "render/render.h"
#include "platform/key_queue.h"
#include "segments/timeline.h"
#include "segments/timeline_pass.h"
#include "segments/timeline_state.h"
#include "sound/sound_player.h"

namespace {

constexpr int64_t MsPerSecond = 1000;
constexpr uint32_t FpsIntervalMs = 500;      // the status line's rate is measured over this
// While paused the kept picture is presented again this often (a window uncovered or
// resized gets its picture back), and at once when the status line comes or goes.
constexpr uint32_t PausedPresentMs = 100;
constexpr const char* GapName = "-";         // the status line's segment between windows

struct PlaybackState {
  bool enabled = false;
  int32_t endMs = TimelineEndMs;
  bool pausing = false;        // Space while playing: the pause begins after this pass's frame
  bool paused = false;
  bool drawPending = false;    // a jump or step while paused: the next pass draws once
  bool statusLine = false;
  bool frameDrawn = false;     // keys wait for the first frame: before it TimelineMs is not yet --from
  int32_t stepBase = 0;        // where the frame steps count from: the pause's or the last jump's time
  int32_t steps = 0;
  uint32_t presentedAt = 0;    // wall clock of the last presentation while paused
  bool presentNow = false;     // the paused picture changed: present it on the next pass
  uint32_t fpsSince = 0;       // wall clock at the start of the rate's interval
  int32_t fpsFrames = 0;
  double fps = 0;
};
PlaybackState Playback;

// Moves music and clock to `t` (clamped at 0) with the state a run from there starts in.
// Past the end only the clock moves: the next pass ends the show as its normal end does.
void MoveTo(int32_t t) {
  t = std::max(t, 0);
  if (t < Playback.endMs) {
    RestoreLoadedState();
    RestoreLoadedRenderState();
    SeekCurrentStream(static_cast<uint32_t>(t));
  }
  // After the music's seek, which may take a moment, so the two start together.
  StartTimelineAt(t);
  if (Playback.paused) Playback.drawPending = true;
}

void JumpTo(int32_t t) {
  MoveTo(t);
  Playback.stepBase = std::max(t, 0);
  Playback.steps = 0;
}

// A step forward draws the next frame from the state on screen; a step back cannot
// unmove particles, so it is a jump. A step back past the start is a jump to 0, and the
// steps on count from there.
void StepFrames(int32_t direction) {
  Playback.steps += direction;
  const int32_t t = FrameStepMs(Playback.stepBase, Playback.steps);
  if (t < 0) {
    JumpTo(0);
    return;
  }
  if (direction < 0) {
    MoveTo(t);
    return;
  }
  SeekCurrentStream(static_cast<uint32_t>(t));
  StartTimelineAt(t);
  Playback.drawPending = true;
}

// Holds clock and music at the frame just drawn, which the caller keeps.
void Pause() {
  PauseClock();
  PauseSound();
  Playback.paused = true;
  Playback.stepBase = TimelineMs;
  Playback.steps = 0;
}

void Resume() {
  Playback.paused = false;
  Playback.drawPending = false;
  ResumeClock();
  ResumeSound();
  Playback.fpsSince = ReadWallClockMs();
  Playback.fpsFrames = 0;
}

std::string StatusText() {
  const int row = FindSegmentRow(TimelineMs);
  char rate[32];
  if (Playback.paused) std::snprintf(rate, sizeof rate, "paused");
  else std::snprintf(rate, sizeof rate, "%.1f fps", Playback.fps);
  return std::to_string(TimelineMs) + " ms  " + (row >= 0 ? SegmentSchedule[row].name : GapName) + "  " + rate;
}

void CountFrame() {
  ++Playback.fpsFrames;
  const uint32_t elapsed = ReadWallClockMs() - Playback.fpsSince;
  if (elapsed < FpsIntervalMs) return;
  Playback.fps = static_cast<double>(Playback.fpsFrames) * MsPerSecond / elapsed;
  Playback.fpsSince += elapsed;
  Playback.fpsFrames = 0;
}

// Acts on one key; true when the pass should draw before the next key is taken.
bool ApplyKey(const KeyEvent& event) {
  switch (event.key) {
    case KeyPress::Space:
      if (event.repeat) return false;
      if (Playback.paused) Resume();
      else Playback.pausing = !Playback.pausing;
      return false;
    case KeyPress::F1:
      if (event.repeat) return false;
      Playback.statusLine = !Playback.statusLine;
      Playback.presentNow = true;
      return false;
    case KeyPress::Left: JumpTo(TimelineMs - SeekStepMs); return true;
    case KeyPress::Right: JumpTo(TimelineMs + SeekStepMs); return true;
    case KeyPress::PageUp: JumpTo(PreviousSegmentStartMs(TimelineMs)); return true;
    case KeyPress::PageDown: JumpTo(NextSegmentStartMs(TimelineMs)); return true;
    case KeyPress::Home: JumpTo(0); return true;
    case KeyPress::Comma:
    case KeyPress::Period:
      if (!Playback.paused) return false;
      StepFrames(event.key == KeyPress::Period ? 1 : -1);
      return true;
  }
  return false;
}

}  // namespace

void StartPlayback(int32_t endMs) {
  Playback = PlaybackState{};
  Playback.enabled = true;
  Playback.endMs = endMs;
  Playback.fpsSince = ReadWallClockMs();
  SaveLoadedState();
  SaveLoadedRenderState();
}

bool BeginPlaybackPass() {
  if (!Playback.enabled || !Playback.frameDrawn) return true;
  // Keys after a jump wait for its frame: each jump and step is drawn.
  KeyEvent event;
  while (TakeKeyPress(event)) {
    if (ApplyKey(event)) break;
  }
  if (!Playback.paused || Playback.drawPending) return true;
  const uint32_t now = ReadWallClockMs();
  if (Playback.presentNow || now - Playback.presentedAt >= PausedPresentMs) {
    DrawKeptFrame(DisplayWidth(), DisplayHeight());
    if (Playback.statusLine) DrawStatusLine(StatusText(), DisplayWidth(), DisplayHeight());
    FlushDraws();
    PresentFrame();
    Playback.presentedAt = now;
    Playback.presentNow = false;
  }
  return false;
}

void EndPlaybackPass() {
  if (!Playback.enabled) return;
  Playback.frameDrawn = true;
  if (!Playback.paused) CountFrame();
  if (Playback.pausing) {
    Playback.pausing = false;
    Pause();
  }
  // The picture a pause holds, kept before anything is drawn over it.
  if (Playback.paused) KeepDrawnFrame(DisplayWidth(), DisplayHeight());
  Playback.drawPending = false;
  if (Playback.statusLine) DrawStatusLine(StatusText(), DisplayWidth(), DisplayHeight());
}

int32_t NextSegmentStartMs(int32_t t) {
  auto next = std::upper_bound(SegmentStarts.begin(), SegmentStarts.end(), t);
  return next == SegmentStarts.end() ? TimelineEndMs : *next;
}

int32_t PreviousSegmentStartMs(int32_t t) {
  // The segment holding t (or the last one before a gap) is the one starting at or before t.
  auto current = std::upper_bound(SegmentStarts.begin(), SegmentStarts.end(), t);
  if (current - SegmentStarts.begin() < 2) return 0;
  return *(current - 2);
}

int32_t FrameStepMs(int32_t base, int32_t steps) {
  const int64_t ms = static_cast<int64_t>(steps) * MsPerSecond;
  int64_t whole = ms / FrameStepsPerSecond;
  if (ms % FrameStepsPerSecond != 0 && ms < 0) --whole;  // rounded down, also before base
  return static_cast<int32_t>(base + whole);
}
