// The main loop and the segment schedule.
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
#include "segments/segments.h"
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

// The schedule, in evaluation order; the replay windows include their lower bound, every
// other window excludes both bounds.
const SegmentRow SegmentSchedule[SegmentRowCount] = {
    {"TerrainFlight", [](int32_t t) { return 25500 < t && t < 62500; }, TerrainFlight},
    {"TerrainReplay", [](int32_t t) { return 62500 <= t && t < 65650; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return 65650 <= t && t < 68800; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return 68800 <= t && t < 71950; }, TerrainReplay},
    {"TerrainReplay", [](int32_t t) { return 71950 <= t && t < 75100; }, TerrainReplay},
    {"LogoAssemble", [](int32_t t) { return t < 7500; }, LogoAssemble},
    {"LogoHold", [](int32_t t) { return 7500 < t && t < 9600; }, LogoHold},
    {"LogoToTitle", [](int32_t t) { return 9600 < t && t < 25000; }, LogoToTitle},
    {"TerrainFadeIn", [](int32_t t) { return 25000 < t && t < 25500; }, TerrainFadeIn},
    {"WaveGridBurst", [](int32_t t) { return 75100 < t && t < 87600; }, WaveGridBurst},
    {"LabVentilator", [](int32_t t) { return 87600 < t && t < 124800; }, LabVentilator},
    {"GreetingsScroller", [](int32_t t) { return 124800 < t && t < 149800; }, GreetingsScroller},
    {"LabSmoke", [](int32_t t) { return 149800 < t && t < 174000; }, LabSmoke},
    {"LabSmokeFade", [](int32_t t) { return 174000 < t && t < 175400; }, LabSmokeFade},
    {"CreditsAssemble", [](int32_t t) { return 175400 < t && t < 183833; }, CreditsAssemble},
    {"CreditsScatter", [](int32_t t) { return 192266 < t && t < TimelineEndMs; }, CreditsScatter},
    {"CreditsHold", [](int32_t t) { return 183833 < t && t < 192266; }, CreditsHold},
};

int FindSegmentRow(int32_t t) {
  for (int row = 0; row < SegmentRowCount; ++row) {
    if (SegmentSchedule[row].inWindow(t)) return row;
  }
  return -1;
}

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
    BeginPass(ReadTimelineMs());
    for (const SegmentRow& row : SegmentSchedule) {
      if (row.inWindow(TimelineMs)) row.draw(TimelineMs);
    }
    SoundUpdate();
    bool goOn = !Loop.frameHook || Loop.frameHook(TimelineMs);
    EndPlaybackPass();
    PresentFrame();
    AdvanceFixedStepClock();
    if (QuitRequested || !goOn || TimelineMs >= Loop.endMs) ExitProgram(Loop.normalEndExitCode);
  }
}
