// The main loop: the passes (the driver that calls them is the platform's: platform/pass_driver.h).
//
// Units: milliseconds of timeline (signed 32-bit differences of 32-bit clock readings).
#include "app/main_loop.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/failure_report.h"
#include "app/playback.h"
#include "sync/clock.h"
#include "platform/display.h"
#include "platform/pass_driver.h"
#include "base/process_exit.h"
#include "render/render.h"
#include "segments/load_assets.h"
#include "segments/timeline.h"
#include "segments/timeline_pass.h"
#include "sound/sound_player.h"

namespace {

constexpr int QuitLineRatioDecimals = 8;
// Loading steps follow one another in a pass for up to this long; then the pass ends, the
// loading picture is presented again and the window's events are read.
constexpr uint64_t LoadingPassBudgetUs = 50000;

enum class Phase {
  LoadingScreen,  // the loading picture comes first
  Loading,        // loading steps, as many as fit in a pass's budget
  Show,
  Ended,
};

struct MainLoopState {
  RunDescription run;
  Phase phase = Phase::LoadingScreen;
  int nextLoadingStep = 0;
  bool quitWhileLoading = false;  // answered before the show's first frame
  bool idle = false;
  int exitCode = ExitTimelineEnd;
};
MainLoopState Loop;

bool EndPasses(int exitCode) {
  Loop.phase = Phase::Ended;
  Loop.exitCode = exitCode;
  return false;
}

bool TakeQuitPath() {
  uint32_t position = MusicPosition();
  uint32_t secondPosition = MusicPosition();
  std::string line = FormatQuitLine(TimelineMs, position, secondPosition);
  std::fwrite(line.data(), 1, line.size(), stdout);
  return EndPasses(ExitTimelineEnd);
}

// Reports what a loading step returned; false once a scene file that cannot be read has
// ended the passes with its code.
bool TakeLoadingFailures(const LoadingFailures& failures) {
  ReportLoadingFailures(failures);
  return failures.sceneError == 0 || EndPasses(failures.sceneError);
}

bool RunLoadingPass() {
  if (Loop.phase == Phase::LoadingScreen) {
    Loop.phase = Phase::Loading;
    ReportLoadingFailures(LoadLoadingPicture());
    ShowLoadingScreen();
    return true;
  }
  const uint64_t passStartUs = ReadWallClockUs();
  do {
    if (!TakeLoadingFailures(RunLoadingStep(Loop.nextLoadingStep++))) return false;
  } while (Loop.nextLoadingStep < LoadingStepCount && ReadWallClockUs() - passStartUs < LoadingPassBudgetUs);
  if (Loop.nextLoadingStep < LoadingStepCount) {
    RedrawLoadingScreen();
    return true;
  }
  HoldWindowChanges(false);
  if (Loop.run.startShow) Loop.run.startShow();
  if (Loop.run.offline.showStart) Loop.run.offline.showStart();
  Loop.phase = Phase::Show;
  return true;
}

bool RunShowPass() {
  if (!BeginPlaybackPass()) {
    Loop.idle = true;  // paused
    return true;
  }
  const uint64_t passStartUs = ReadWallClockUs();
  BeginPass(ReadFrameTimelineMs());
  for (const SegmentRow& row : SegmentSchedule) {
    if (InWindow(row, TimelineMs)) row.draw(TimelineMs);
  }
  if (PassMetUnrenderableScene()) {
    ReportUnrenderableScene();
    return EndPasses(ExitNoCameraScene);
  }
  SoundUpdate();
  bool goOn = !Loop.run.offline.frameDrawn || Loop.run.offline.frameDrawn(TimelineMs);
  EndPlaybackPass();
  FlushDraws();
  // A frame held for its cut is finished first, so that it shows the moment it is let go.
  uint64_t heldUs = 0;
  if (FrameWaitsForCut()) {
    FinishDrawing();
    heldUs = WaitForFrameCut();
  }
  PresentFrame();
  NotePassDurationUs(ReadWallClockUs() - passStartUs - heldUs);
  AdvanceFixedStepClock();
  if (QuitRequested || !goOn) return EndPasses(Loop.run.normalEndExitCode);
  if (TimelineMs >= Loop.run.endMs) {
    // The picture is read a frame ahead of the sound; the last of the music is let through.
    if (MusicClockActive()) WaitUntilMusicHeard(static_cast<uint32_t>(Loop.run.endMs));
    return EndPasses(Loop.run.normalEndExitCode);
  }
  return true;
}

}  // namespace

std::string FormatQuitLine(int32_t timelineMs, uint32_t position, uint32_t secondPosition) {
  // Before the first timed frame the ratio has no value; it is printed as 0.
  double ratio = timelineMs != 0 ? static_cast<double>(secondPosition) / timelineMs : 0.0;
  char ratioText[64];
#if __cpp_lib_to_chars >= 201611L
  // Independent of the locale GTK sets (no decimal comma).
  auto [end, code] = std::to_chars(ratioText, ratioText + sizeof ratioText, ratio, std::chars_format::fixed,
                                   QuitLineRatioDecimals);
  std::string ratioString = code == std::errc() ? std::string(ratioText, end) : std::string("0");
#else
  // The browser build's library has no floating-point to_chars; its locale is always "C".
  int length = std::snprintf(ratioText, sizeof ratioText, "%.*f", QuitLineRatioDecimals, ratio);
  std::string ratioString = length > 0 && length < static_cast<int>(sizeof ratioText) ? ratioText : "0";
#endif
  return std::to_string(timelineMs) + " " + std::to_string(position) + " " + ratioString + "\n";
}

bool RunOnePass() {
  Loop.idle = false;
  switch (Loop.phase) {
    case Phase::LoadingScreen:
    case Phase::Loading:
      // The window's events are read between the loading steps (the window keeps answering
      // its server, as a page must), but they act with the show: keys wait in the key queue,
      // a quit ends the show before its first frame, and the window keeps the loading
      // picture as drawn whatever happens to its size (a change of the picture's target
      // then would look like the show's start to anyone watching the window).
      HoldWindowChanges(true);
      if (PumpWindowEvents()) Loop.quitWhileLoading = true;
      return RunLoadingPass();
    case Phase::Show:
      if (PumpWindowEvents() || Loop.quitWhileLoading) return TakeQuitPath();
      return RunShowPass();
    case Phase::Ended:
      break;
  }
  return false;
}

int PassesExitCode() { return Loop.exitCode; }
bool LastPassIdle() { return Loop.idle; }

void RunMainLoop(RunDescription run) {
  Loop.run = std::move(run);
  if (PassDriverHoldsFrames) SetPictureCuts(CameraChanges);
  DrivePasses({.runPass = RunOnePass,
               .exitCode = PassesExitCode,
               .lastPassIdle = LastPassIdle,
               .fixedStepActive = FixedStepClockActive,
               .timelineMs = [] { return TimelineMs; },
               .musicPosition = MusicPosition,
               .paused = ClockPaused});
}
