// The main loop.
//
// Units: milliseconds of timeline (signed 32-bit differences of 32-bit clock readings).
#include "app/main_loop.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/playback.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/process_exit.h"
#include "segments/segment_schedule.h"
#include "segments/timeline_pass.h"
#include "sound/sound_player.h"

namespace {

constexpr int QuitLineRatioDecimals = 8;

struct MainLoopState {
  FrameHook frameHook;
  int32_t endMs = TimelineEndMs;
  int normalEndExitCode = ExitTimelineEnd;
};
MainLoopState Loop;

[[noreturn]] void TakeQuitPath() {
  uint32_t position = MusicPosition();
  uint32_t secondPosition = MusicPosition();
  std::string line = FormatQuitLine(TimelineMs, position, secondPosition);
  std::fwrite(line.data(), 1, line.size(), stdout);
  ExitProgram(ExitTimelineEnd);
}

}  // namespace

void SetFrameHook(FrameHook hook) { Loop.frameHook = std::move(hook); }
void SetTimelineEnd(int32_t endMs) { Loop.endMs = endMs; }
void SetNormalEndExitCode(int exitCode) { Loop.normalEndExitCode = exitCode; }

std::string FormatQuitLine(int32_t timelineMs, uint32_t position, uint32_t secondPosition) {
  // Before the first timed frame the ratio has no value; it is printed as 0.
  double ratio = timelineMs != 0 ? static_cast<double>(secondPosition) / timelineMs : 0.0;
  char ratioText[64];
  auto [end, code] = std::to_chars(ratioText, ratioText + sizeof ratioText, ratio, std::chars_format::fixed,
                                   QuitLineRatioDecimals);
  std::string ratioString = code == std::errc() ? std::string(ratioText, end) : std::string("0");
  return std::to_string(timelineMs) + " " + std::to_string(position) + " " + ratioString + "\n";
}

void RunMainLoop() {
  while (true) {
    if (PumpWindowEvents()) TakeQuitPath();
    if (!BeginPlaybackPass()) continue;  // paused
    const uint64_t passStartUs = ReadWallClockUs();
    BeginPass(ReadTimelineMs());
    for (const SegmentRow& row : SegmentSchedule) {
      if (row.inWindow(TimelineMs)) row.draw(TimelineMs);
    }
    SoundUpdate();
    bool goOn = !Loop.frameHook || Loop.frameHook(TimelineMs);
    EndPlaybackPass();
    PresentFrame();
    NotePassDurationUs(ReadWallClockUs() - passStartUs);
    AdvanceFixedStepClock();
    if (QuitRequested || !goOn) ExitProgram(Loop.normalEndExitCode);
    if (TimelineMs >= Loop.endMs) {
      // The picture is read a frame ahead of the sound; the last of the music is let through.
      if (MusicClockActive()) WaitUntilMusicHeard(static_cast<uint32_t>(Loop.endMs));
      ExitProgram(Loop.normalEndExitCode);
    }
  }
}
