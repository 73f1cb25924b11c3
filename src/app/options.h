// The command line. With no arguments the program runs exactly as the classic player:
// setup dialog, window, music, the whole timeline. Options add what a Linux user expects;
// ParseOptions is pure (no I/O), so it can be tested and fuzzed directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/render.h"
#include "base/exit_codes.h"
#include "offline/screenshots.h"
#include "segments/data_set.h"
#include "segments/timeline.h"

struct ProgramOptions {
  bool help = false;
  bool version = false;
  bool timeline = false;       // --timeline: print the timeline as JSON
  std::string dataDir;         // --data; empty: the working directory (or the installed set)
  bool modeGiven = false;      // --mode skips the setup dialog
  int32_t width = 0, height = 0, colourBits = 32;
  bool fullScreen = true;      // --windowed / --fullscreen
  bool vsync = true;           // --no-vsync
  bool sound = true;           // --no-sound: the timer clock, no audio device
  int32_t fromMs = 0;          // --from
  int32_t untilMs = TimelineEndMs;  // --until
  int32_t fps = 0;             // --fps; 0: the real clock (offline modes default to 60)
  std::vector<ScreenshotRequest> screenshots;
  std::string capturePath;     // --capture
  bool benchmark = false;      // --benchmark
  std::string benchmarkJson;   // --benchmark-json
  bool benchmarkCapture = false;  // --benchmark-capture: also the cost of each capture form
  std::string dumpScene;       // --dump-scene
  RenderPath renderer = RenderPath::Fixed;  // --renderer fixed|shader
};

constexpr int32_t OfflineDefaultFps = 60;

// Fills `options`; on a bad option returns false with a one-line message naming it.
bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error);
std::string UsageText();
// True for --screenshot, --capture and --benchmark: fixed-step clock, no display, no sound.
bool IsOfflineRun(const ProgramOptions& options);
